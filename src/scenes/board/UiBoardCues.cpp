/*
 * Fills the world's board cues with functions that look up Button and Image components on the
 * object they are given.
 */
#include "scenes/board/UiBoardCues.h"

#include "board/BoardCues.h"
#include "board/GameDiceController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace quorvana {

void installUiBoardCues(World& world) {
  BoardCues& cues = boardCues(world);
  cues.setTappable = [](GameObject& object, bool tappable) {
    if (auto* button = object.GetComponent<Button>()) button->interactable = tappable;
  };
  cues.showPicture = [](GameObject& object, const Picture& picture) {
    if (auto* image = object.GetComponent<Image>()) image->sprite = picture;
  };
  // Switches the Image alone; the object and its children stay active.
  cues.setPictureShown = [](GameObject& object, bool shown) {
    if (auto* image = object.GetComponent<Image>()) image->setEnabled(shown);
  };
  // Stores null in dice.button when the object has no Button.
  cues.bindDice = [](GameDiceController& dice) { dice.button = dice.gameObject().GetComponent<Button>(); };
}

}  // namespace quorvana
