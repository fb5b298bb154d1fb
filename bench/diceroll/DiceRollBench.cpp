// The dice screen's costs: one physics step of the table, one picture of the 3D view, one
// whole frame of the screen while the dice roll, and a whole throw from launch to reading.
#include <benchmark/benchmark.h>

#include "diceroll/DiceManager.h"
#include "diceroll/DiceThrower.h"
#include "diceroll/TablePainter.h"
#include "platform/core/World.h"
#include "scenes/diceroll/DiceRollScene.h"

namespace {

using namespace quorvana;
using namespace quorvana::diceroll;

// Two dice in the air; thrown again whenever they have come to rest, so every step is a
// step of moving dice.
void BM_PhysicsStep(benchmark::State& state) {
  DiceThrower thrower(1);
  const int dice = static_cast<int>(state.range(0));
  auto fresh = [&] {
    thrower.clear();
    for (int d = 0; d < dice; ++d) thrower.addDie(8.0f + static_cast<float>(d));
  };
  fresh();
  for (auto _ : state) {
    thrower.step();
    if (thrower.settled()) {
      state.PauseTiming();
      fresh();
      state.ResumeTiming();
    }
  }
  state.SetLabel(std::to_string(dice) + " dice, step " + std::to_string(DicePhysics::kStep) + " s");
}
BENCHMARK(BM_PhysicsStep)->Arg(2)->Arg(5);

void BM_WholeThrow(benchmark::State& state) {
  DiceThrower thrower(2);
  long steps = 0;
  for (auto _ : state) {
    thrower.clear();
    thrower.addDie(9.0f);
    thrower.addDie(12.0f);
    thrower.runUntilSettled(60 * 120);
    steps += thrower.steps();
  }
  state.counters["steps/throw"] = benchmark::Counter(static_cast<double>(steps) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_WholeThrow)->Unit(benchmark::kMillisecond);

// One picture of the table with two dice in mid-roll, at the screen's size; the argument is
// the supersampling factor.
void BM_PaintFrame(benchmark::State& state) {
  DiceThrower thrower(3);
  thrower.addDie(9.0f);
  thrower.addDie(12.0f);
  for (int n = 0; n < 60; ++n) thrower.step();
  std::vector<Pose> poses;
  for (const auto& die : thrower.dice()) poses.push_back(die.motion.pose);
  TablePainter painter(thrower.settings().table, 540, 720, static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(painter.paint(poses));
  state.SetLabel("540x720, supersample " + std::to_string(state.range(0)));
}
BENCHMARK(BM_PaintFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A whole frame of the screen at 60 frames a second while the dice roll: physics steps, the
// components and the new picture. The throw button starts a new roll when the dice rest.
void BM_ScreenFrame(benchmark::State& state) {
  World world(WorldSettings{"bench", 4});
  registerDiceRollScene(world);
  world.loadSceneNow(kDiceRollSceneName);
  world.frame(1.0 / 60.0);
  for (auto _ : state) {
    world.frame(1.0 / 60.0);
    if (DiceManager* manager = DiceManager::find(world); manager && manager->thrower()->settled()) {
      state.PauseTiming();
      WorldScope scope(world);
      manager->ThrowDice();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_ScreenFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
