// The match state machine on plain values: the order of steps in a turn, the refusals (which
// change nothing), finishing and leaving, the arrow bonus and the state hash.
#include <gtest/gtest.h>

#include <vector>

#include "board/CaseName.h"
#include "rules/MatchMachine.h"
#include "rules/StateHash.h"

namespace quorvana::rules {
namespace {

MatchMachine fourSeats(Variant variant) {
  MatchSetup setup;
  setup.variant = variant;
  return MatchMachine(setup);
}

// A position of `variant` with four seats, seat 0 on turn awaiting its roll.
BoardState position(Variant variant) { return BoardState::start(variant, 4); }

TEST(MatchMachine, ATurnIsARollThenAMoveThenItsEnd) {
  MatchMachine match = fourSeats(Variant::Classic);
  EXPECT_EQ(match.awaiting(), Awaiting::Roll);
  const auto rolled = match.roll(0, 6);
  ASSERT_TRUE(rolled.ok());
  EXPECT_EQ(rolled.value.kind, RollStep::Kind::Choose);
  EXPECT_EQ(match.legalMoves(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(match.computerMove(), 0);
  const auto moved = match.move(0, 2);
  ASSERT_TRUE(moved.ok());
  EXPECT_TRUE(moved.value.extraRoll);  // the six
  EXPECT_EQ(match.awaiting(), Awaiting::Roll);
  ASSERT_TRUE(match.roll(0, 3).ok());
  ASSERT_TRUE(match.move(0, 2).ok());
  EXPECT_EQ(match.awaiting(), Awaiting::TurnEnd);
  EXPECT_EQ(match.state().pawn({0, 2}).position, 3);
  const auto passed = match.pass(0, PassReason::TurnOver);
  ASSERT_TRUE(passed.ok());
  EXPECT_EQ(passed.value.from, 0);
  EXPECT_EQ(passed.value.to, 1);
  EXPECT_EQ(match.awaiting(), Awaiting::Roll);
  // Nothing moves with a 3 from the yard: the turn ends in a second.
  const auto nothing = match.roll(1, 3);
  ASSERT_TRUE(nothing.ok());
  EXPECT_EQ(nothing.value.kind, RollStep::Kind::NoMove);
  EXPECT_DOUBLE_EQ(nothing.value.turnEndsIn, 1.0);
  EXPECT_EQ(match.awaiting(), Awaiting::TurnEnd);
}

TEST(MatchMachine, TheThirdSixInARowEndsTheTurnAndTheNextTurnCountsAfresh) {
  MatchMachine match = fourSeats(Variant::Classic);
  for (int pawn = 0; pawn < 2; ++pawn) {
    ASSERT_TRUE(match.roll(0, 6).ok());
    ASSERT_TRUE(match.move(0, pawn).ok());
  }
  const auto third = match.roll(0, 6);
  ASSERT_TRUE(third.ok());
  EXPECT_EQ(third.value.kind, RollStep::Kind::ThirdSix);
  EXPECT_EQ(match.awaiting(), Awaiting::TurnEnd);
  ASSERT_TRUE(match.pass(0, PassReason::TurnOver).ok());
  EXPECT_EQ(match.state().sixesInRow, 0);
}

struct RefusalCase {
  const char* name;
  int seat;
  enum class Step { Roll, Move, Pass } step;
  int value;  // the roll's value, the pawn, or the PassReason
  Refusal refusal;
};

class MatchRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Seat 0 of a Classic match has rolled a 6 (every pawn may leave its yard) and is to move.
TEST_P(MatchRefusals, ChangeNothing) {
  const RefusalCase& c = GetParam();
  MatchMachine match = fourSeats(Variant::Classic);
  ASSERT_TRUE(match.roll(0, 6).ok());
  const std::uint64_t before = match.hash();
  Refusal got = Refusal::None;
  switch (c.step) {
    case RefusalCase::Step::Roll: got = match.roll(c.seat, c.value).refusal; break;
    case RefusalCase::Step::Move: got = match.move(c.seat, c.value).refusal; break;
    case RefusalCase::Step::Pass: got = match.pass(c.seat, static_cast<PassReason>(c.value)).refusal; break;
  }
  EXPECT_EQ(got, c.refusal) << refusalText(got);
  EXPECT_FALSE(refusalText(got).empty());
  EXPECT_EQ(match.hash(), before);
}

const RefusalCase kRefusals[] = {
    {"ARollWhileAMoveIsAwaited", 0, RefusalCase::Step::Roll, 3, Refusal::NotAwaited},
    {"AMoveByASeatNotOnTurn", 1, RefusalCase::Step::Move, 0, Refusal::NotOnTurn},
    {"AMoveOfNoPawn", 0, RefusalCase::Step::Move, 4, Refusal::BadPawn},
    {"AMoveOfANegativePawn", 0, RefusalCase::Step::Move, -1, Refusal::BadPawn},
    {"ASeatThatDoesNotExist", 7, RefusalCase::Step::Move, 0, Refusal::BadSeat},
    {"AnEndOfTurnWhileAMoveIsAwaited", 0, RefusalCase::Step::Pass, static_cast<int>(PassReason::TurnOver), Refusal::NotAwaited},
    {"ARingOfASeatNotOnTurn", 2, RefusalCase::Step::Pass, static_cast<int>(PassReason::RingRanOut), Refusal::NotOnTurn},
    {"ALeaverThatDoesNotExist", -1, RefusalCase::Step::Pass, static_cast<int>(PassReason::Left), Refusal::BadSeat},
};

INSTANTIATE_TEST_SUITE_P(MatchMachine, MatchRefusals, ::testing::ValuesIn(kRefusals), caseName<RefusalCase>);

TEST(MatchMachine, RollsOutOfRangeAndIllegalMovesAreRefused) {
  MatchMachine match = fourSeats(Variant::Classic);
  EXPECT_EQ(match.roll(0, 0).refusal, Refusal::BadValue);
  EXPECT_EQ(match.roll(0, 7).refusal, Refusal::BadValue);
  EXPECT_EQ(match.move(0, 0).refusal, Refusal::NotAwaited);  // no roll yet
  BoardState state = position(Variant::Classic);
  state.place({0, 0}, 10);
  state.awaiting = Awaiting::Roll;
  MatchMachine placed(state);
  ASSERT_TRUE(placed.roll(0, 3).ok());
  EXPECT_EQ(placed.move(0, 1).refusal, Refusal::IllegalMove);  // still in its yard
  EXPECT_EQ(placed.legalMoves(), std::vector<int>{0});
}

TEST(MatchMachine, AFinishedSeatLeavesTheTurnAtOnceAndTheLastTwoEndTheMatch) {
  BoardState state = position(Variant::Quick);
  state.seats[0].canEnterHome = true;
  state.place({0, 0}, 53);
  state.seats[1].canEnterHome = true;
  state.place({1, 0}, 55);
  state.seats[2].canEnterHome = true;
  state.place({2, 0}, 55);
  MatchMachine match(state);
  ASSERT_TRUE(match.roll(0, 3).ok());
  const auto home = match.move(0, 0);
  ASSERT_TRUE(home.ok());
  EXPECT_TRUE(home.value.seatFinished);
  EXPECT_EQ(match.turn(), 1);
  EXPECT_EQ(match.awaiting(), Awaiting::Roll);
  ASSERT_TRUE(match.roll(1, 1).ok());
  ASSERT_TRUE(match.move(1, 0).ok());
  EXPECT_EQ(match.turn(), 2);  // seat 0 is skipped from now on
  ASSERT_TRUE(match.roll(2, 1).ok());
  ASSERT_TRUE(match.move(2, 0).ok());
  EXPECT_TRUE(match.over());
  EXPECT_EQ(match.finishedOrder(), (std::vector<int>{0, 1, 2, 3}));  // the last one still playing is placed last
  EXPECT_EQ(match.roll(3, 6).refusal, Refusal::MatchOver);
}

TEST(MatchMachine, ALeaverGoesHomeWithItsPawnsAndPassesItsTurn) {
  BoardState state = position(Variant::Classic);
  state.place({1, 0}, 5);
  state.turn = 1;
  MatchMachine match(state);
  const auto left = match.pass(1, PassReason::Left);
  ASSERT_TRUE(left.ok());
  EXPECT_EQ(left.value.to, 2);
  EXPECT_EQ(match.state().pawn({1, 0}).position, kYard);
  EXPECT_FALSE(match.state().seats[1].playing);
  ASSERT_TRUE(match.pass(3, PassReason::Left).ok());  // not on turn: the turn stays
  EXPECT_EQ(match.turn(), 2);
  EXPECT_EQ(match.pass(1, PassReason::Left).refusal, Refusal::BadSeat);
  ASSERT_TRUE(match.pass(2, PassReason::RingRanOut).ok());
  EXPECT_EQ(match.turn(), 0);
  const auto last = match.pass(2, PassReason::Left);
  ASSERT_TRUE(last.ok());
  EXPECT_TRUE(last.value.over);
  EXPECT_EQ(match.finishedOrder(), std::vector<int>{0});  // the leavers have no place
}

TEST(MatchMachine, AnArrowLandingAwaitsABonusRollWhoseMoveNeitherRollsAgainNorEndsTheTurn) {
  BoardState state = position(Variant::Arrow);
  state.place({0, 0}, 1);
  state.place({0, 1}, 20);
  MatchMachine match(state);
  ASSERT_TRUE(match.roll(0, 3).ok());
  const auto arrow = match.move(0, 0);
  ASSERT_TRUE(arrow.ok());
  EXPECT_TRUE(arrow.value.arrowBonus);
  EXPECT_DOUBLE_EQ(arrow.value.turnEndsIn, 3.0);
  EXPECT_EQ(match.awaiting(), Awaiting::BonusRoll);
  EXPECT_EQ(match.roll(0, 6).refusal, Refusal::BadValue);  // a bonus is 1-5
  ASSERT_TRUE(match.roll(0, 2).ok());
  const auto bonus = match.move(0, 1);
  ASSERT_TRUE(bonus.ok());
  EXPECT_TRUE(bonus.value.bonusMove);
  EXPECT_FALSE(bonus.value.extraRoll);
  EXPECT_DOUBLE_EQ(bonus.value.turnEndsIn, 0.0);
  EXPECT_EQ(match.awaiting(), Awaiting::TurnEnd);
  ASSERT_TRUE(match.pass(0, PassReason::TurnOver).ok());
  EXPECT_FALSE(match.state().bonusTurn);
}

TEST(MatchMachine, AStuckPositionOpensTheHomeLocksAtTheStartOfATurn) {
  // Master: every playing seat locked and no pawn can move by any value (all are home or
  // stand before their locked home column with no way on).
  BoardState state = position(Variant::Master);
  for (int s = 0; s < kSeats; ++s)
    for (int k = 0; k < kPawns; ++k) state.place({s, k}, kLastRingEntry);
  // Every seat's four pawns stand on its last ring cell: two joints each, which cannot move
  // into the locked column, and no single pawn is left.
  for (int s = 0; s < kSeats; ++s) {
    state.join({s, 1}, {s, 0});
    state.join({s, 3}, {s, 2});
  }
  MatchMachine match(state);
  ASSERT_TRUE(match.roll(0, 5).ok());  // nothing moves
  ASSERT_TRUE(match.pass(0, PassReason::TurnOver).ok());
  for (int s = 0; s < kSeats; ++s) EXPECT_TRUE(match.state().seats[static_cast<std::size_t>(s)].canEnterHome) << s;
}

TEST(StateHash, EqualStatesHashAlikeAndEveryFieldCounts) {
  const BoardState a = position(Variant::Classic);
  EXPECT_EQ(stateHash(a), stateHash(position(Variant::Classic)));
  // Pinned: the hash is the same on every build and machine (FNV-1a over StateHash.h's list).
  EXPECT_EQ(stateHash(a), 0xe87a72bd15a6b9c1ull) << std::hex << stateHash(a);
  std::vector<BoardState> changed(6, a);
  changed[0].variant = Variant::Master;
  changed[1].turn = 1;
  changed[2].place({2, 3}, 5);
  changed[3].seats[3].canEnterHome = true;
  changed[4].awaiting = Awaiting::Move;
  changed[5].finishOrder[0] = 2;
  changed[5].finishedSeats = 1;
  for (std::size_t i = 0; i < changed.size(); ++i) EXPECT_NE(stateHash(changed[i]), stateHash(a)) << i;
  // The cells' arrival order counts: it decides who is captured first and what leads.
  BoardState ab = a;
  ab.place({0, 0}, 5);
  ab.place({0, 1}, 5);
  BoardState ba = a;
  ba.place({0, 1}, 5);
  ba.place({0, 0}, 5);
  EXPECT_NE(stateHash(ab), stateHash(ba));
}

}  // namespace
}  // namespace quorvana::rules
