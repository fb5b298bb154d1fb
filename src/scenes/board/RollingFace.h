#pragma once
// The dice's rolling picture: while it shows, it turns through the six faces (by the clock, so
// it draws nothing from the device's random source) and tilts a little, as a die tumbling.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Picture.h"

namespace quorvana {

class RollingFace : public Cloneable<RollingFace> {
 public:
  std::vector<Picture> faces;
  double secondsPerFace = 0.07;
  void OnEnable() override { shownSince_ = -1.0; }
  void Update() override;

 private:
  double shownSince_ = -1.0;
};

}  // namespace quorvana
