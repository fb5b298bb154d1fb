#pragma once
// On the table's reading zone: after every physics step it takes the value of each die that
// has been read, and once every die has a value it shows their sum.
#include <vector>

#include "diceroll/DiceThrower.h"
#include "platform/core/Component.h"

namespace quorvana {

class DiceNumberTextScript;

class DiceCheckZoneScript : public Component {
 public:
  std::vector<int> diceValues;  // one entry per die on the table; 0 while it is not read
  Ref<DiceNumberTextScript> numberText;

  // Called by the manager after each physics step.
  void OnPhysicsStep(const diceroll::DiceThrower& thrower);
  // Stores the sum of `diceValues` as the number shown.
  void TriggerDiceSum();
  // A new throw: nothing is read and no number is shown.
  void ClearReadings();

 private:
  bool summed_ = false;
};

}  // namespace quorvana
