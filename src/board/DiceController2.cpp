/*
 * Passes the end of the roll animation on to the dice, and does nothing without a dice object or
 * component.
 */
#include "board/DiceController2.h"

#include "board/GameDiceController.h"
#include "platform/core/GameObject.h"

namespace quorvana {

void DiceController2::FinishAnim() {
  if (GameObject* object = mainDice.get())
    if (auto* dice = object->GetComponent<GameDiceController>()) dice->SetDiceValue();
}

}  // namespace quorvana
