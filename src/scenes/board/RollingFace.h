#pragma once
// The dice's rolling picture: while it shows, it turns through the six faces (by the clock, so
// it draws nothing from the device's random source) and tilts a little, as a die tumbling.
#include <cstdint>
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
  // Its picture follows the clock alone: frames in between may pass unseen, the next shown
  // frame draws what stepping them would have left.
  std::int64_t idleUpdates(double /*step*/, std::int64_t limit) const override { return limit; }
  void skipUpdates(std::int64_t /*frames*/, double /*step*/) override { Update(); }

 private:
  double shownSince_ = -1.0;
};

}  // namespace quorvana
