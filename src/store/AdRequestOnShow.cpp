/*
 * Requests an ad once each time the watched screen goes from hidden to shown; a missing screen
 * counts as hidden.
 */
#include "store/AdRequestOnShow.h"

#include "platform/core/GameObject.h"

namespace quorvana {

namespace {

bool inView(const ObjectHandle& screen) {
  const GameObject* watched = screen.get();
  return watched && watched->activeInHierarchy();
}

}  // namespace

std::int64_t AdRequestOnShow::idleUpdates(double /*step*/, std::int64_t limit) const {
  // With no change in visibility Update() has nothing to do, so up to `limit` updates may be
  // skipped.
  return inView(screen) == wasShown_ ? limit : 0;
}

void AdRequestOnShow::Update() {
  const bool shown = inView(screen);
  if (shown && !wasShown_)
    if (AdsController* ads = AdsController::registered(world())) ads->loadAd(location);
  wasShown_ = shown;
}

}  // namespace quorvana
