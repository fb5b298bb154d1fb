/*
 * Copies one die's velocity and value from the thrower's reports on each Update. Without a
 * manager, a thrower or a valid index the fields keep their last contents.
 */
#include "diceroll/DiceScript.h"

#include "diceroll/DiceManager.h"

namespace quorvana {

void DiceScript::Update() {
  const DiceManager* owner = manager.get();
  const diceroll::DiceThrower* thrower = owner ? owner->thrower() : nullptr;
  if (!thrower || die < 0 || die >= static_cast<int>(thrower->dice().size())) return;
  const diceroll::DieReport& report = thrower->dice()[static_cast<std::size_t>(die)];
  diceVelocity = Vec3{report.motion.velocity.x, report.motion.velocity.y, report.motion.velocity.z};
  value = report.value;
}

}  // namespace quorvana
