#pragma once
// Asks the registered AdsController for an interstitial each time a screen comes into view (the
// results window after a match, the store, ...). What is shown, if anything, is the
// controller's decision: the location's switch, removed ads, the networks' order.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "store/AdsController.h"

namespace quorvana {

class AdRequestOnShow : public Cloneable<AdRequestOnShow> {
 public:
  ObjectHandle screen;
  AdLocation location = AdLocation::GameOver;

  void Update() override;
  // Frames in which the screen's view has not changed pass unseen (the event clock): only a
  // change, made in a frame that runs, needs the next Update.
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;

 private:
  bool wasShown_ = false;
};

}  // namespace quorvana
