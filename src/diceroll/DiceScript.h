#pragma once
// On each die: which body of the table it is, and what that body does, refreshed every frame.
// Every die watches its own body, so each is read on its own.
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace quorvana {

class DiceManager;

class DiceScript : public Cloneable<DiceScript> {
 public:
  int die = -1;        // index of its body on the table; -1 before the manager launches it
  Vec3 diceVelocity;   // the body's velocity, units per second
  int value = 0;       // the value on top once the die is read, else 0
  Ref<DiceManager> manager;

  void Update() override;
};

}  // namespace quorvana
