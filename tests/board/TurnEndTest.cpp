// A turn continues exactly once: joints, arrow landings, late ends, and positions that could
// never move again.
#include <gtest/gtest.h>

#include "board/BoardTable.h"
#include "board/CaseName.h"

namespace quorvana {
namespace {

struct JointMoveCase {
  const char* name;
  bool toSafeCell;
  int moved;  // 0: the leading pawn is tapped, 1: its partner is tapped, -1: moved by itself
};

const JointMoveCase kJointMoves[] = {
    {"LeaderTappedOntoASafeCell", true, 0},  {"PartnerTappedOntoASafeCell", true, 1},
    {"AutomaticOntoASafeCell", true, -1},     {"LeaderTappedOntoAnOrdinaryCell", false, 0},
    {"PartnerTappedOntoAnOrdinaryCell", false, 1}, {"AutomaticOntoAnOrdinaryCell", false, -1},
};

class JointMove : public ::testing::TestWithParam<JointMoveCase> {};

TEST_P(JointMove, OfTheLocalHumanEndsTheTurnExactlyOnce) {
  const JointMoveCase& c = GetParam();
  TableOptions options;
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  const int from = c.toSafeCell ? 6 : 3;  // by 4, that is two cells: ring 8 (safe) or ring 5
  t.joint(0, 0, 1, from);
  t.setTurn(0);
  t.ludo().setMyTurn();
  if (c.moved < 0) {
    t.ludo().HighlightPawnsToMove(1, 4);
  } else {
    t.ludo().steps = 4;
    t.pawn(0, c.moved).MakeMove();
  }
  t.run(3.0);
  EXPECT_EQ(t.match().finishTurns, 1);
  EXPECT_EQ(t.match().myTurnSounds, 1);  // no further roll: only the turn's start enabled the dice
  EXPECT_EQ(t.pawn(0, 0).currentPosition, from + 2);
  EXPECT_EQ(t.pawn(0, 1).currentPosition, from + 2);
  EXPECT_EQ(t.pawn(0, 0).isInJoint(), !c.toSafeCell);
  if (c.toSafeCell) {  // fallen apart: side by side, single pictures
    const float centre = t.cell(0, from + 2).position().x;
    const float a = t.pawn(0, 0).gameObject().anchoredPosition.x - centre;
    const float b = t.pawn(0, 1).gameObject().anchoredPosition.x - centre;
    EXPECT_FLOAT_EQ(std::min(a, b), -5.0f);
    EXPECT_FLOAT_EQ(std::max(a, b), 5.0f);
    EXPECT_TRUE(t.pawn(0, 0).pawnTop->activeSelf());
    EXPECT_FALSE(t.pawn(0, 1).pawnTopMultiple->activeSelf());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JointMove, ::testing::ValuesIn(kJointMoves), caseName<JointMoveCase>);

TEST(JointMove, AJointArrivingHomeFallsApartAndBothPawnsCount) {
  TableOptions options;
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  t.ludo().setHomeOpen(0, true);
  t.joint(0, 0, 1, 54);
  t.setTurn(0);
  t.ludo().setMyTurn();
  t.ludo().HighlightPawnsToMove(1, 4);
  t.run(1.0);
  EXPECT_TRUE(t.pawn(0, 0).isHome());
  EXPECT_TRUE(t.pawn(0, 1).isHome());
  EXPECT_FALSE(t.pawn(0, 0).isInJoint());
  EXPECT_EQ(t.seat(0).finishedPawns, 2);
  EXPECT_EQ(t.match().myTurnSounds, 2);  // home grants another roll, once
  EXPECT_EQ(t.match().finishTurns, 0);
}

// ---------------------------------------------------------------- arrow landings

// Seat 1 (a computer) lands on ring cell 17, an arrow cell: route entry 4 of corner 1.
BoardTable& landOnArrow(BoardTable& t) {
  t.place(1, 0, 1);
  t.setTurn(1);
  t.ludo().steps = 3;
  t.pawn(1, 0).MakeMovePC();
  return t;
}

TableOptions arrowTable(std::uint64_t seed = 1) {
  TableOptions options;
  options.mode = MyGameMode::Arrow;
  options.seed = seed;
  return options;
}

TEST(ArrowLanding, TheTurnPassesThreeSecondsAfterTheLandingOnceWhateverTheBonusMoveDoes) {
  BoardTable t(arrowTable());
  landOnArrow(t);  // three cells: it lands 0.39 s from now
  t.run(1.0);
  EXPECT_TRUE(t.world.log().has("BOT"));
  const int bonus = t.dice(1).steps;
  EXPECT_GE(bonus, 1);
  EXPECT_LE(bonus, 5);
  t.run(2.3);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 4 + bonus);  // the bonus move is made
  EXPECT_EQ(t.match().finishTurns, 0);                 // and does not end the turn early
  t.run(0.2);
  EXPECT_EQ(t.match().finishTurns, 1);  // 3 s after the landing
  t.run(5.0);
  EXPECT_EQ(t.match().finishTurns, 1);
  EXPECT_TRUE(t.world.log().has("Bonus move arrived: the arrow landing's end of turn stands"));
}

TEST(ArrowLanding, ABonusMoveThatCapturesCountsButGivesNoFurtherRoll) {
  TableOptions options = arrowTable();
  options.botDice = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2};
  options.botDelays = std::vector<float>(10, 0.5f);
  BoardTable t(options);
  landOnArrow(t);
  t.run(0.6);  // landed; the bonus roll shows its value in 0.5 s, then the pawn moves alone
  const int bonus = t.dice(1).steps;
  t.place(2, 0, t.routeEntry(2, (13 + 4 + bonus) % 52));
  t.run(2.6);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 4 + bonus);
  EXPECT_EQ(t.pawn(2, 0).currentPosition, -1);  // captured
  EXPECT_EQ(t.world.log().count("Roll Dice bot"), 0u);  // no further roll for the capture
  EXPECT_EQ(t.match().finishTurns, 0);
  t.run(0.3);
  EXPECT_EQ(t.match().finishTurns, 1);
}

TEST(ArrowLanding, ABonusThatMovesNothingEndsTheTurnOnce) {
  BoardTable t(arrowTable());
  t.joint(2, 0, 1, t.routeEntry(2, 18));  // a blockade on ring 18, right after the arrow cell
  landOnArrow(t);
  t.run(6.0);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 4);
  EXPECT_EQ(t.match().finishTurns, 1);
}

// The shared value v of the computer's list gives the bonus ((v - 1) mod 5) + 1.
TEST(ArrowLanding, AComputersBonusIsTheSameOnEveryDevice) {
  for (const auto& [shared, bonus] : {std::pair{2, 2}, std::pair{5, 5}, std::pair{6, 1}}) {
    std::vector<int> bonuses;
    for (std::uint64_t deviceSeed : {11u, 22u, 33u, 44u, 55u}) {
      TableOptions options = arrowTable(deviceSeed);
      options.botDice = std::vector<int>(10, shared);
      options.botDelays = std::vector<float>(10, 0.5f);
      BoardTable t(options);
      landOnArrow(t);
      t.run(0.6);
      bonuses.push_back(t.dice(1).steps);
    }
    EXPECT_EQ(bonuses, std::vector<int>(5, bonus)) << "shared value " << shared;
  }
}

TEST(SeatThatMoved, AComputersPawnFinishingCountsForItsOwnSeatWhoeverIsOnTurn) {
  TableOptions options;
  options.mode = MyGameMode::Quick;
  BoardTable t(options);
  t.ludo().setHomeOpen(2, true);
  t.place(2, 0, 55);
  t.setTurn(0);  // the local human is on turn here
  t.ludo().steps = 1;
  t.pawn(2, 0).MakeMovePC();
  t.run(1.0);
  EXPECT_EQ(t.seat(2).finishedPawns, 1);
  EXPECT_EQ(t.seat(0).finishedPawns, 0);
  EXPECT_EQ(t.match().finishers, std::vector<int>{2});
}

TEST(LateEnd, AnEndOfTurnAfterTheTurnHasPassedIsIgnored) {
  BoardTable t;
  t.place(0, 0, 10);
  t.setTurn(0);
  t.ludo().setMyTurn();
  t.ludo().HighlightPawnsToMove(1, 2);
  t.run(0.5);  // arrived: the end of the turn is due in a second
  // The turn passes another way first (the ring ran out): the next turn starts.
  t.setTurn(1);
  t.ludo().setOpponentTurn();
  t.run(2.0);
  EXPECT_EQ(t.match().finishTurns, 0);
  EXPECT_TRUE(t.world.log().has("End of turn ignored: its turn is over"));
}

// ---------------------------------------------------------------- positions nobody can leave

TEST(HomeLocks, OpenWhenNoActiveSeatCanEverMoveAgain) {
  for (MyGameMode mode : {MyGameMode::Quick, MyGameMode::Master}) {
    TableOptions options;
    options.mode = mode;
    options.bots = {true, true, true, true};
    BoardTable t(options);
    t.match().autoTurns = true;
    t.match().finished = {false, true, false, true};  // two seats are done
    for (int s : {0, 2}) {
      if (mode == MyGameMode::Master) {
        t.joint(s, 0, 1, 50);
        t.joint(s, 2, 3, 50);
      } else {
        for (int i = 0; i < 4; ++i) t.place(s, i, 50);  // the last cell before the home stretch
      }
    }
    t.match().startTurn(0);
    EXPECT_TRUE(t.world.log().has("Home locks opened: no active seat can move")) << toString(mode);
    EXPECT_TRUE(t.seat(0).canEnterHome);
    EXPECT_FALSE(t.seat(0).homeLockObjects->activeSelf());
    EXPECT_TRUE(t.driver.runUntil([&] { return t.match().matchOver; }, 2000.0)) << toString(mode);
    EXPECT_EQ(t.match().finishingOrder.size(), 2u);
  }
}

TEST(HomeLocks, StayShutForASeatThatCanStillMove) {
  TableOptions options;
  options.mode = MyGameMode::Quick;
  BoardTable t(options);
  for (int i = 0; i < 3; ++i) t.place(0, i, 50);
  t.place(0, 3, 10);
  EXPECT_FALSE(t.ludo().openHomeLocksIfStuck());
  EXPECT_FALSE(t.seat(0).canEnterHome);
}

// A seat with no move cannot capture to open its lock, and the others may never free it (two
// of a seat protect each other in Quick; in Master its joints can wall off the others' last
// pawns): its lock opens while the others still move.
TEST(HomeLocks, OpenForASeatWithNoMoveWhileTheOthersStillMove) {
  TableOptions options;
  options.mode = MyGameMode::Quick;
  BoardTable t(options);
  for (int i = 0; i < 4; ++i) t.place(0, i, 50);  // the other seats' pawns can leave the yard
  EXPECT_TRUE(t.ludo().openHomeLocksIfStuck());
  EXPECT_TRUE(t.seat(0).canEnterHome);
  EXPECT_FALSE(t.seat(0).homeLockObjects->activeSelf());
  EXPECT_FALSE(t.seat(1).canEnterHome);
  EXPECT_TRUE(t.world.log().has("Home lock opened: player 0 has no move"));
  EXPECT_FALSE(t.world.log().has("Home locks opened: no active seat can move"));
}

}  // namespace
}  // namespace quorvana
