/*
 * Matches the button's visibility to whether the OnlineManager holds a match, and passes the tap
 * on to it.
 */
#include "menus/BackToMatchOffer.h"

#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

bool BackToMatchOffer::offered() const {
  const OnlineManager* online = findOnlineManager(world());
  return online && !online->heldMatch().empty();
}

std::int64_t BackToMatchOffer::idleUpdates(double, std::int64_t limit) const {
  const GameObject* shown = button.get();
  // While button and offer disagree, 0 lets no Update() be skipped; without a button there is
  // nothing to change.
  return !shown || shown->activeSelf() == offered() ? limit : 0;
}

void BackToMatchOffer::Update() {
  const bool offer = offered();
  if (GameObject* shown = button.get(); shown && shown->activeSelf() != offer) shown->SetActive(offer);
}

void BackToMatchOffer::take() {
  if (OnlineManager* online = findOnlineManager(world())) online->backToMatch();
}

}  // namespace quorvana
