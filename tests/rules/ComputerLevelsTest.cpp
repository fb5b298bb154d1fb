// The computer levels on plain positions: Easy draws among the legal moves from its seed,
// Normal is the score's choice, Hard looks past the score (it takes back a capture that
// Normal leaves for a move onto its own pawn), and every level answers the same for the same
// position and seed.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "rules/BoardRules.h"
#include "rules/ComputerLevels.h"
#include "rules/MatchMachine.h"

namespace quorvana::rules {
namespace {

// The route entry of `seat` that stands on ring cell `ring`.
int entryOn(int seat, int ring) { return ((ring - 13 * seat) % kRingCells + kRingCells) % kRingCells; }

// Classic, two seats, seat 0 holding a 3: pawn 0 captures seat 1's pawn two cells before its
// home column, pawn 1 lands on seat 0's own pawn 2 (which the score ranks above a capture).
BoardState captureOrOwnPawn() {
  BoardState state = BoardState::start(Variant::Classic, 2);
  state.place({1, 0}, 48);  // ring cell 9
  state.place({0, 0}, entryOn(0, 6));
  state.place({0, 1}, 20);
  state.place({0, 2}, 23);
  MatchMachine match(state);
  EXPECT_TRUE(match.roll(0, 3).ok());
  EXPECT_EQ(match.legalMoves(), (std::vector<int>{0, 1, 2}));
  return match.state();
}

TEST(ComputerLevels, NormalIsTheScoresChoiceAndHardTakesTheCaptureThatMatters) {
  const BoardState state = captureOrOwnPawn();
  const auto pawns = movablePawns(state, 0, 3);
  EXPECT_EQ(chooseLevelMove(ComputerLevel::Normal, state, 0, pawns, 3, 7), chooseMove(state, 0, pawns, 3));
  EXPECT_EQ(chooseLevelMove(ComputerLevel::Normal, state, 0, pawns, 3, 7), 1);
  EXPECT_EQ(chooseLevelMove(ComputerLevel::Hard, state, 0, pawns, 3, 7), 0);
}

TEST(ComputerLevels, EveryLevelAnswersTheSameForTheSamePositionAndSeed) {
  const BoardState state = captureOrOwnPawn();
  const auto pawns = movablePawns(state, 0, 3);
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
    for (std::uint64_t seed : {1ull, 99ull, 123456789ull})
      EXPECT_EQ(chooseLevelMove(level, state, 0, pawns, 3, seed), chooseLevelMove(level, state, 0, pawns, 3, seed))
          << levelName(level) << " seed " << seed;
  EXPECT_EQ(levelSeed(state, 4), levelSeed(state, 4));
  EXPECT_NE(levelSeed(state, 4), levelSeed(state, 5));
}

TEST(ComputerLevels, EasyDrawsEveryLegalMoveAndNothingElse) {
  const BoardState state = captureOrOwnPawn();
  const auto pawns = movablePawns(state, 0, 3);
  std::set<int> drawn;
  for (int reads = 0; reads < 64; ++reads) drawn.insert(chooseLevelMove(ComputerLevel::Easy, state, 0, pawns, 3, levelSeed(state, reads)));
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
}

TEST(ComputerLevels, NoPawnsNoMoveAndOnePawnIsThatPawn) {
  const BoardState state = captureOrOwnPawn();
  const std::vector<int> none, one{2};
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard}) {
    EXPECT_EQ(chooseLevelMove(level, state, 0, none, 3, 1), -1) << levelName(level);
    EXPECT_EQ(chooseLevelMove(level, state, 0, one, 3, 1), 2) << levelName(level);
  }
}

TEST(ComputerLevels, LevelsReadBackFromTheirNamesInAnyCase) {
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard})
    EXPECT_EQ(levelNamed(levelName(level)), level);
  EXPECT_EQ(levelNamed("hard"), ComputerLevel::Hard);
  EXPECT_EQ(levelNamed("EASY"), ComputerLevel::Easy);
  EXPECT_FALSE(levelNamed("Harder"));
  EXPECT_FALSE(levelNamed(""));
}

}  // namespace
}  // namespace quorvana::rules
