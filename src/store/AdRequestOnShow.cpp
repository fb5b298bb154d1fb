#include "store/AdRequestOnShow.h"

#include "platform/core/GameObject.h"

namespace quorvana {

void AdRequestOnShow::Update() {
  const GameObject* watched = screen.get();
  const bool shown = watched && watched->activeInHierarchy();
  if (shown && !wasShown_)
    if (AdsController* ads = AdsController::registered(world())) ads->loadAd(location);
  wasShown_ = shown;
}

}  // namespace quorvana
