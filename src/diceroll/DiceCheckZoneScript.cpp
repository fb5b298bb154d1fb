/*
 * Copies each die's value after a physics step and, once all are above zero, publishes their sum
 * in the world's shared record that the number text draws from.
 */
#include "diceroll/DiceCheckZoneScript.h"

#include <algorithm>

#include "diceroll/DiceNumberTextScript.h"

namespace quorvana {

void DiceCheckZoneScript::OnPhysicsStep(const diceroll::DiceThrower& thrower) {
  diceValues.resize(thrower.dice().size());
  for (std::size_t i = 0; i < diceValues.size(); ++i) diceValues[i] = thrower.dice()[i].value;
  const bool everyDieRead = !diceValues.empty() && std::ranges::all_of(diceValues, [](int v) { return v > 0; });
  if (everyDieRead && !summed_) TriggerDiceSum();
  // One unread die re-arms the sum; until then values 3 and 4 publish 7 once, not again on each
  // later step.
  if (!everyDieRead) summed_ = false;
}

void DiceCheckZoneScript::TriggerDiceSum() {
  int sum = 0;
  for (int v : diceValues) sum += v;
  auto& shown = DiceNumberTextScript::shown(world());
  shown.diceNumber = sum;
  shown.visible = true;
  summed_ = true;
}

void DiceCheckZoneScript::ClearReadings() {
  diceValues.clear();
  summed_ = false;
  DiceNumberTextScript::shown(world()).visible = false;
}

}  // namespace quorvana
