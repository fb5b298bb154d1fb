// Whole four-computer matches on the headless world (matches per second on one core, at the
// game's real timings and a 1/60 s frame), the move selection with the computer's scoring, and
// the rules core's apply-move and move choice on plain values.
#include <benchmark/benchmark.h>

#include "board/BoardTable.h"
#include "rules/BoardRules.h"

namespace quorvana {
namespace {

void WholeMatch(benchmark::State& state) {
  const auto mode = static_cast<MyGameMode>(state.range(0));
  std::uint64_t seed = 1;
  double virtualSeconds = 0.0;
  for (auto _ : state) {
    TableOptions options;
    options.mode = mode;
    options.bots = {true, true, true, true};
    options.seed = seed++;
    BoardTable table(options);
    table.match().autoTurns = true;
    table.match().startTurn(0);
    const bool over = table.driver.runUntil([&] { return table.match().matchOver; }, 5000.0);
    if (!over) state.SkipWithError("a match did not end");
    virtualSeconds += table.driver.time();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["virtual_s_per_match"] = virtualSeconds / static_cast<double>(state.iterations());
  state.SetLabel(toString(mode));
}
BENCHMARK(WholeMatch)
    ->Arg(static_cast<int>(MyGameMode::Classic))
    ->Arg(static_cast<int>(MyGameMode::Master))
    ->Arg(static_cast<int>(MyGameMode::Quick))
    ->Arg(static_cast<int>(MyGameMode::Arrow))
    ->Unit(benchmark::kMillisecond);

// A computer seat in mid-game: four pawns on the board among opponents; each call finds the
// movable pawns for a value (with their checks and log lines) and picks one by score.
void MoveSelectionScoring(benchmark::State& state) {
  TableOptions options;
  options.bots = {true, true, true, true};
  BoardTable table(options);
  table.world.log().setMaxLines(4096);
  const int mine[] = {3, 11, 24, 40};
  for (int i = 0; i < 4; ++i) table.place(1, i, mine[i]);
  table.place(0, 0, 30);
  table.place(2, 0, 5);
  table.place(2, 1, 5);
  table.place(3, 0, 40);
  table.setTurn(1);
  LudoGameController& board = table.ludo();
  int value = 0;
  for (auto _ : state) {
    value = value % 6 + 1;
    board.collectMovablePawns(value);
    benchmark::DoNotOptimize(board.chooseBotPawn(board.botPawns, value));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(MoveSelectionScoring);

// The rules core alone: one move applied to a mid-game position (a capture, with its pawn's
// return to the yard), and the computer's choice among four movable pawns.
rules::BoardState midGame() {
  rules::BoardState state = rules::BoardState::start(rules::Variant::Classic, 4);
  state.place({0, 0}, 7);
  state.place({0, 1}, 20);
  state.place({0, 2}, 33);
  state.place({0, 3}, 46);
  state.place({1, 0}, 49);  // ring 10
  state.place({2, 0}, 50);  // ring 24
  state.place({3, 0}, 3);   // ring 42
  return state;
}

void CoreApplyMove(benchmark::State& state) {
  const rules::BoardState start = midGame();
  for (auto _ : state) {
    rules::BoardState position = start;
    benchmark::DoNotOptimize(rules::applyMove(position, {0, 0}, 3));
  }
}
BENCHMARK(CoreApplyMove);

void CoreMoveChoice(benchmark::State& state) {
  const rules::BoardState position = midGame();
  for (auto _ : state) {
    const auto movable = rules::movablePawns(position, 0, 3);
    benchmark::DoNotOptimize(rules::chooseMove(position, 0, movable, 3));
  }
}
BENCHMARK(CoreMoveChoice);

}  // namespace
}  // namespace quorvana

BENCHMARK_MAIN();
