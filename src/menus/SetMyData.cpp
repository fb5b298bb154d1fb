/*
 * Fills the matchmaking screen from the GameManager: a stored picture replaces the sprite only
 * when it is not empty, then the seat display is reset. Handles that resolve to nothing are
 * skipped.
 */
#include "menus/SetMyData.h"

#include "menus/ControlAvatars.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void SetMyData::MatchPlayer() {
  GameManager& gm = GameManager::Instance(world());
  if (!gm.avatarMy.empty())
    if (Image* picture = avatar.get()) picture->sprite = gm.avatarMy;
  if (GameObject* seats = controlAvatars.get())
    if (auto* control = seats->GetComponent<ControlAvatars>()) control->reset();
}

void SetMyData::setBackButton(bool show) {
  if (GameObject* button = backButton.get()) button->SetActive(show);
}

}  // namespace quorvana
