#pragma once
// The rigid-body world of the dice table: a static table top with a rim, and dice as boxes.
// It steps by a fixed time step only, single-threaded, so the same calls give the same motion
// on one build. The physics engine's headers stay inside DicePhysics.cpp.
#include <cstdint>
#include <memory>

#include "diceroll/DiceReading.h"
#include "diceroll/Space.h"

namespace quorvana::diceroll {

// How a die starts moving.
struct DieLaunch {
  Pose pose;
  V3 velocity;         // units per second
  V3 angularVelocity;  // radians per second, world axes
};

struct DieMotion {
  Pose pose;
  V3 velocity;
  V3 angularVelocity;
};

class DicePhysics {
 public:
  static constexpr float kStep = 1.0f / 120.0f;  // seconds of one physics step

  explicit DicePhysics(const DiceTableSpec& table);
  ~DicePhysics();
  DicePhysics(const DicePhysics&) = delete;
  DicePhysics& operator=(const DicePhysics&) = delete;
  DicePhysics(DicePhysics&&) noexcept;
  DicePhysics& operator=(DicePhysics&&) noexcept;

  // Adds a die body; returns its index (0, 1, … in the order added).
  int addDie(const DieLaunch& launch);
  // Puts die `index` back in the air with a new launch (a throw again).
  void relaunch(int index, const DieLaunch& launch);
  // Removes every die.
  void clearDice();
  int dieCount() const;

  // One step of kStep seconds.
  void step();

  DieMotion motion(int index) const;

 private:
  struct Bodies;
  std::unique_ptr<Bodies> bodies_;
};

}  // namespace quorvana::diceroll
