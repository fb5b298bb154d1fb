/*
 * Changes an avatar frame's look and flags when its player leaves, takes a place or is a computer,
 * skipping scene objects that are absent.
 */
#include "match/PlayerAvatarController.h"

#include "platform/core/GameObject.h"

namespace quorvana {

void PlayerAvatarController::PlayerLeftRoom() {
  if (finished) return;
  if (AudioSource* audio = PlayerLeftRoomAudio.get()) audio->Play();
  // With finished still false, this makes hasLeft() true; setPlayerDisconnected reads Active
  // beforehand to lower its count once.
  Active = false;
  if (Text* name = Name.get()) name->text.clear();
  if (GameObject* frame = MainObject.get()) {
    frame->localScale.x = 0.8f;
    frame->localScale.y = 0.8f;
  }
  if (GameObject* mark = leftRoomObject.get()) mark->SetActive(true);
}

void PlayerAvatarController::setPositionSprite(int index) {
  Image* badge = Position.get();
  // Checked before the badge is activated, so a place without a sprite changes nothing.
  if (!badge || index < 1 || index > static_cast<int>(PositionSprites.size())) return;
  badge->gameObject().SetActive(true);
  badge->sprite = PositionSprites[static_cast<std::size_t>(index - 1)];
}

void PlayerAvatarController::showComputerMark(bool computer, const std::string& text) {
  if (GameObject* mark = CpuMark.get()) mark->SetActive(computer);
  if (Text* label = CpuMarkText.get()) label->text = computer ? text : std::string();
}

}  // namespace quorvana
