#pragma once
// On the dice's animation object: reports the end of the roll animation to its dice.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class DiceController2 : public Cloneable<DiceController2> {
 public:
  ObjectHandle mainDice;  // carries the GameDiceController whose animation this is
  // The animation's end event: the dice shows its face.
  void FinishAnim();
};

}  // namespace quorvana
