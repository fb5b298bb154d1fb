#pragma once
// One throw of physical dice on the table, from the launch to the reading of every die.
//
// Dice are launched apart from each other, with a random rotation and a random spin. After
// every physics step each die is judged on its own:
//   - a die whose body has rested for `restSteps` steps with exactly one side marker in the
//     reading zone gets the value on its top; moving again clears that value;
//   - a die that rests with no side or two sides in the zone (on an edge, on another die,
//     leaning on the rim), a die that leaves the table and a die that has not rested after
//     `maxRollSteps` are thrown again from above the table.
// The throw is settled once every die has a value. Everything random comes from the thrower's
// own seeded source and the physics runs on a fixed step, so one seed gives one throw.
#include <cstdint>
#include <vector>

#include "diceroll/DicePhysics.h"
#include "diceroll/DiceReading.h"
#include "platform/core/Random.h"

namespace quorvana::diceroll {

struct DiceThrowSettings {
  DiceTableSpec table;
  int restSteps = 24;                       // 0.2 s below the rest speeds counts as resting
  float restSpeed = 0.08f;                  // units/s
  float restSpin = 0.12f;                   // radians/s
  int maxRollSteps = 12 * 120;              // 12 s without rest: thrown again
  float spawnSpacing = 4.0f;                // centre distance between dice at launch (> 2√3 · half)
  float maxSpin = 18.0f;                    // radians/s about each axis at launch
};

enum class DieStatus { Rolling, Read };

struct DieReport {
  DieMotion motion;
  DieStatus status = DieStatus::Rolling;
  int value = 0;        // 1..6 once read, else 0
  int throws = 0;       // launches of this die in the current throw (1 for a clean throw)
};

class DiceThrower {
 public:
  explicit DiceThrower(std::uint64_t seed, DiceThrowSettings settings = {});

  // Adds a die launched from `height` above the table top, apart from the dice already there.
  int addDie(float height);
  // Removes every die (before a new throw).
  void clear();

  // One physics step, then the judging of every die.
  void step();
  // Steps until settled or `maxSteps` steps were made; true when settled.
  bool runUntilSettled(int maxSteps);

  bool settled() const;
  // The sum of the values; meaningful once settled.
  int sum() const;
  const std::vector<DieReport>& dice() const { return dice_; }
  // Steps made since the last clear().
  int steps() const { return steps_; }
  // Launches made because a die was thrown again, since the last clear().
  int rethrows() const { return rethrows_; }
  const DiceThrowSettings& settings() const { return settings_; }
  DicePhysics& physics() { return physics_; }

 private:
  DieLaunch launchFrom(float height, int skip);
  void judge(int index);
  void throwAgain(int index);

  DiceThrowSettings settings_;
  Random random_;
  DicePhysics physics_;
  std::vector<DieReport> dice_;
  std::vector<int> restingFor_;
  std::vector<int> rollingFor_;
  int steps_ = 0;
  int rethrows_ = 0;
};

}  // namespace quorvana::diceroll
