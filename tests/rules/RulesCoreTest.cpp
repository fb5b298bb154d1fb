// The rules core on plain values, without a World: (position, move) -> outcome for every
// variant, the movable pawns, the computer's choice and the step after a roll.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "board/CaseName.h"
#include "rules/BoardRules.h"

namespace quorvana::rules {
namespace {

// The route entry of `seat` that stands on ring cell `ring`.
int entryOn(int seat, int ring) { return ((ring - 13 * seat) % kRingCells + kRingCells) % kRingCells; }

// One move on a prepared four-seat position and what applyMove must report about it. A row for a
// refused move ends after applied: its remaining fields are value-initialised, and the test
// returns before it reads them.
struct OutcomeCase {
  const char* name;
  Variant variant;
  std::function<void(BoardState&)> setup;
  PawnId mover;
  int value;
  // Expected.
  bool applied;
  // A route entry of the mover's own seat, not a ring cell: 0 is where a pawn from the yard lands
  // and 56 is home.
  int to;
  // Compared as a list, so the order counts: in BothAreCapturedInMaster p11, placed last, is
  // expected before p10.
  std::vector<PawnId> captured;
  // The single pawn the mover pairs with on landing. It stays kNone when no new joint forms, also
  // when a joint that already exists moves on.
  PawnId jointWith;
  bool jointBroken;
  int arrivedHome;
  bool seatFinished;
  // Expected for a capture, and for a pawn reaching home while its seat is not finished. A six
  // alone does not give it here: afterRoll notes that right in the state, and this test calls
  // applyMove without a roll before it.
  bool extraRoll;
  bool arrowBonus;
  // In the rows that apply, 0 goes with another roll or a finished seat, 3 with an arrow bonus,
  // and 1 with every other move.
  double turnEndsIn;
};

class MoveOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(MoveOutcomes, FollowTheRules) {
  const OutcomeCase& c = GetParam();
  BoardState state = BoardState::start(c.variant, 4);
  c.setup(state);
  const MoveOutcome out = applyMove(state, c.mover, c.value);
  EXPECT_EQ(out.applied, c.applied);
  if (!c.applied) return;
  EXPECT_EQ(out.to, c.to);
  EXPECT_EQ(state.pawn(c.mover).position, c.to);
  EXPECT_EQ(out.captured, c.captured);
  for (PawnId p : c.captured) EXPECT_EQ(state.pawn(p).position, kYard);
  EXPECT_EQ(out.jointWith, c.jointWith);
  EXPECT_EQ(out.jointBroken, c.jointBroken);
  EXPECT_EQ(out.arrivedHome, c.arrivedHome);
  EXPECT_EQ(out.seatFinished, c.seatFinished);
  EXPECT_EQ(out.extraRoll, c.extraRoll);
  EXPECT_EQ(out.arrowBonus, c.arrowBonus);
  EXPECT_DOUBLE_EQ(out.turnEndsIn, c.turnEndsIn);
  // Every pawn on the board is listed once, on its own cell.
  for (int s = 0; s < kSeats; ++s)
    for (int k = 0; k < kPawns; ++k) {
      const PawnId id{s, k};
      // A negative cell means that the pawn stands on no board cell, and then no list may hold it.
      const int cell = state.cellAt(s, state.pawn(id).position);
      int listed = 0;
      // Counting over all cells finds a pawn that was added to its new cell but never taken off
      // the old one: it would be listed twice.
      for (const auto& list : state.cells) listed += static_cast<int>(std::count(list.begin(), list.end(), id));
      EXPECT_EQ(listed, cell >= 0 ? 1 : 0) << s << "/" << k;
      // The total alone would accept a pawn listed once on the wrong cell, so its own cell is
      // counted separately.
      if (cell >= 0) {
        EXPECT_EQ(std::count(state.cell(cell).begin(), state.cell(cell).end(), id), 1);
      }
    }
}

const PawnId kNone{};
const PawnId p00{0, 0}, p01{0, 1}, p10{1, 0}, p11{1, 1}, p20{2, 0}, p21{2, 1};

// Seat 0's route entries equal the ring cells, while other seats are shifted by 13 each, so
// entryOn(1, 10) is 49: seat 1's entry 49 and seat 0's entry 10 are the same cell, and a 3 from
// entry 7 captures there. A joint advances by half the value: from 6 a 6 leads to 9, and from 6 a
// 4 leads to the safe cell 8, where it falls apart. In AJointGoesToTheYardTogether only p01 is
// sent back, yet p00 must then enter at 0, which shows that its partner took it along.
const OutcomeCase kOutcomes[] = {
    {"LeavesTheYardWithASix", Variant::Classic, [](BoardState&) {}, p00, 6, true, 0, {}, kNone, false, 0, false, false, false, 1.0},
    {"StaysInTheYardWithAFive", Variant::Classic, [](BoardState&) {}, p00, 5, false},
    {"CapturesASinglePawnInClassic", Variant::Classic,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); }, p00, 3, true, 10, {p10}, kNone, false, 0, false, true, false, 0.0},
    {"TwoOfOneSeatAreProtectedInClassic", Variant::Classic,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); s.place(p11, entryOn(1, 10)); }, p00, 3, true, 10, {}, kNone, false, 0, false, false, false, 1.0},
    {"TwoOfOneSeatAreProtectedInQuick", Variant::Quick,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); s.place(p11, entryOn(1, 10)); }, p00, 3, true, 10, {}, kNone, false, 0, false, false, false, 1.0},
    {"TwoOfOneSeatAreProtectedInArrow", Variant::Arrow,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); s.place(p11, entryOn(1, 10)); }, p00, 3, true, 10, {}, kNone, false, 0, false, false, false, 1.0},
    {"BothAreCapturedInMaster", Variant::Master,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); s.place(p11, entryOn(1, 10)); }, p00, 3, true, 10, {p11, p10}, kNone, false, 0, false, true, false, 0.0},
    {"NobodyIsCapturedOnASafeCell", Variant::Classic,
     [](BoardState& s) { s.place(p00, 5); s.place(p10, entryOn(1, 8)); }, p00, 3, true, 8, {}, kNone, false, 0, false, false, false, 1.0},
    {"AJointFormsInMaster", Variant::Master,
     [](BoardState& s) { s.place(p01, 10); s.place(p00, 7); }, p00, 3, true, 10, {}, p01, false, 0, false, false, false, 1.0},
    {"NoJointOutsideMaster", Variant::Classic,
     [](BoardState& s) { s.place(p01, 10); s.place(p00, 7); }, p00, 3, true, 10, {}, kNone, false, 0, false, false, false, 1.0},
    {"AJointMovesByHalf", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); }, p01, 4, true, 12, {}, kNone, false, 0, false, false, false, 1.0},
    {"AJointRefusesAnOddValue", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); }, p00, 3, false},
    {"AJointGoesToTheYardTogether", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); sendToYard(s, p01); }, p00, 6, true, 0, {}, kNone, false, 0, false, false, false, 1.0},
    {"AJointFallsApartOnASafeCell", Variant::Master, [](BoardState& s) { s.place(p00, 6); s.join(p00, p01); }, p01, 4, true, 8, {}, kNone, true, 0, false, false, false, 1.0},
    {"AJointCapturesAnotherSeatsJoint", Variant::Master,
     [](BoardState& s) { s.place(p00, 6); s.join(p00, p01); s.place(p20, entryOn(2, 9)); s.join(p20, p21); }, p00, 6, true, 9, {p20, p21}, kNone, false, 0, false, true, false, 0.0},
    {"ACaptureOpensTheHomeLock", Variant::Quick,
     [](BoardState& s) { s.place(p00, 7); s.place(p10, entryOn(1, 10)); }, p00, 3, true, 10, {p10}, kNone, false, 0, false, true, false, 0.0},
    {"HomeByTheExactCountRollsAgain", Variant::Classic, [](BoardState& s) { s.place(p00, 53); }, p00, 3, true, 56, {}, kNone, false, 1, false, true, false, 0.0},
    {"OnePawnHomeFinishesQuick", Variant::Quick,
     [](BoardState& s) { s.seats[0].canEnterHome = true; s.place(p00, 53); }, p00, 3, true, 56, {}, kNone, false, 1, true, false, false, 0.0},
    {"TheFourthPawnHomeFinishesClassic", Variant::Classic,
     [](BoardState& s) { s.seats[0].finishedPawns = 3; for (int k = 1; k < 4; ++k) s.place({0, k}, kHome); s.place(p00, 55); }, p00, 1, true, 56, {}, kNone, false, 1, true, false, false, 0.0},
    {"AnArrowLandingGivesABonusAndThreeSeconds", Variant::Arrow, [](BoardState& s) { s.place(p00, 1); }, p00, 3, true, 4, {}, kNone, false, 0, false, false, true, 3.0},
    {"AnArrowCellIsPlainOutsideArrow", Variant::Classic, [](BoardState& s) { s.place(p00, 1); }, p00, 3, true, 4, {}, kNone, false, 0, false, false, false, 1.0},
    {"AnArrowCaptureRollsAgainWithoutBonus", Variant::Arrow,
     [](BoardState& s) { s.place(p00, 1); s.place(p10, entryOn(1, 4)); }, p00, 3, true, 4, {p10}, kNone, false, 0, false, true, false, 0.0},
};

// Each row becomes a test of its own, named through caseName. Googletest needs such names to be
// unique within the suite and free of spaces and punctuation, so a new row needs a new name of
// that form.
INSTANTIATE_TEST_SUITE_P(RulesCore, MoveOutcomes, ::testing::ValuesIn(kOutcomes), caseName<OutcomeCase>);

// OutcomeCase has no field for the home lock, so it is read from the state here. Both seats start
// locked in Master, and the captured seat must stay so.
TEST(RulesCore, ACaptureOpensTheCapturersHomeLockOnly) {
  BoardState state = BoardState::start(Variant::Master, 4);
  state.place(p00, 7);
  state.place(p10, entryOn(1, 10));
  applyMove(state, p00, 3);
  EXPECT_TRUE(state.seats[0].canEnterHome);
  EXPECT_FALSE(state.seats[1].canEnterHome);
}

TEST(RulesCore, AJointHomeFromTheColumnBringsBothPawns) {
  BoardState state = BoardState::start(Variant::Master, 4);
  state.seats[0].canEnterHome = true;
  // Two steps before home: the joint's 4 counts as 2, and 54 + 2 is 56. Moving p01 has to bring
  // p00 along, so two pawns arrive and the joint ends. With two of four pawns home the seat plays
  // on, which is why it rolls again.
  state.place(p00, 54);
  state.join(p00, p01);
  const MoveOutcome out = applyMove(state, p01, 4);
  EXPECT_TRUE(out.applied);
  EXPECT_EQ(out.arrivedHome, 2);
  EXPECT_TRUE(out.jointBroken);
  EXPECT_EQ(state.seats[0].finishedPawns, 2);
  EXPECT_TRUE(out.extraRoll);
  EXPECT_EQ(state.pawn(p01).position, kHome);
}

// Joints after a move: each pawn's partner (-1: single) in the mover's seat. A joint is two
// single pawns that belong to each other, and a pawn is in at most one.
struct JointCase {
  const char* name;
  std::function<void(BoardState&)> setup;  // Master, four seats
  PawnId mover;
  int value;
  // Indexed by pawn number, so {2, 3, 0, 1} means that pawns 0 and 2 form one joint and pawns 1
  // and 3 the other.
  std::array<int, kPawns> partners;  // of the mover's seat, after the move
};

class MasterJoints : public ::testing::TestWithParam<JointCase> {};

TEST_P(MasterJoints, PairTwoSinglePawnsOnly) {
  const JointCase& c = GetParam();
  BoardState state = BoardState::start(Variant::Master, 4);
  c.setup(state);
  // The move must be legal by canMove before it is applied, so a row cannot pass with a position
  // that the rules would never let arise from this move.
  ASSERT_TRUE(canMove(state, c.mover, c.value));
  ASSERT_TRUE(applyMove(state, c.mover, c.value).applied);
  const SeatState& seat = state.seats[static_cast<std::size_t>(c.mover.seat)];
  for (int k = 0; k < kPawns; ++k) {
    const int partner = seat.pawns[static_cast<std::size_t>(k)].partner;
    EXPECT_EQ(partner, c.partners[static_cast<std::size_t>(k)]) << "pawn " << k;
    // A joint has to be recorded the same way from both sides: the partner points back, and
    // exactly one of the two leads. A pawn claimed by two others fails here, since it can point
    // back to only one of them.
    if (partner >= 0) {
      EXPECT_EQ(seat.pawns[static_cast<std::size_t>(partner)].partner, k) << "pawn " << k << "'s partner is not its own";
      EXPECT_NE(seat.pawns[static_cast<std::size_t>(partner)].leads, seat.pawns[static_cast<std::size_t>(k)].leads);
    }
  }
}

const PawnId p30{3, 0}, p31{3, 1}, p32{3, 2}, p33{3, 3};

// Placing pawns on one cell does not join them, so in the last row pawns 1 and 2 are still two
// single pawns on entry 17 when pawn 3 arrives from 13. It pairs with pawn 2, placed later, and
// pawn 1 keeps -1. In the row before it the joint goes from 15 to 17 with a 4 and keeps its own
// two pawns, while pawn 1 stays single.
const JointCase kJoints[] = {
    // Seat 3 on ring cell 4 (its route entry 17): single pawn 1, then the joint 2 + 0 lands on
    // it (three pawns, the cell's first one single, so a single pawn may still land there),
    // then pawn 3 lands: it pairs with the single pawn 1, not with pawn 0 of the joint. It
    // paired with pawn 0 before, leaving pawn 0 in two joints ([3,0,2] and [3,0,3]) and a
    // Master match that never ended.
    {"ALandingOnAJointAndASinglePawnPairsWithTheSinglePawn",
     [](BoardState& s) { s.place(p31, 17); s.place(p32, 15); s.join(p32, p30); applyMove(s, p30, 4); s.place(p33, 13); },
     p33, 4, {2, 3, 0, 1}},
    {"AJointLandingOnItsOwnSinglePawnTakesNoThird",
     [](BoardState& s) { s.place(p31, 17); s.place(p32, 15); s.join(p32, p30); }, p30, 4, {2, -1, 0, -1}},
    {"ASinglePawnOnTwoOwnSinglePawnsPairsWithTheLatest",
     [](BoardState& s) { s.place(p31, 17); s.place(p32, 17); s.place(p33, 13); }, p33, 4, {-1, -1, 3, 2}},
};

INSTANTIATE_TEST_SUITE_P(RulesCore, MasterJoints, ::testing::ValuesIn(kJoints), caseName<JointCase>);

struct MayMoveCase {
  const char* name;
  Variant variant;
  std::function<void(BoardState&)> setup;  // seat 0's pawn 0 is asked
  int value;
  bool movable;
};

class CoreMayMove : public ::testing::TestWithParam<MayMoveCase> {};

TEST_P(CoreMayMove, FollowsTheRules) {
  const MayMoveCase& c = GetParam();
  BoardState state = BoardState::start(c.variant, 4);
  c.setup(state);
  EXPECT_EQ(canMove(state, p00, c.value), c.movable);
}

// The last ring entry is 50, so from 48 a locked seat may move by 2 but not by 3, which would
// enter the home column at 51. In the joint rows seat 2's joint stands on ring cell 12, two steps
// ahead of pawn 0 on 10: a single pawn can neither stop there with a 2 nor pass with a 3. A joint
// needs a 4 to get there, and may land on another seat's joint but not on one of its own seat.
const MayMoveCase kMayMove[] = {
    {"YardWithASix", Variant::Classic, [](BoardState&) {}, 6, true},
    {"YardWithAOne", Variant::Classic, [](BoardState&) {}, 1, false},
    {"PastHome", Variant::Classic, [](BoardState& s) { s.place(p00, 53); }, 4, false},
    {"HomeForGood", Variant::Classic, [](BoardState& s) { s.place(p00, kHome); }, 1, false},
    {"HomeLockAllowsTheLastRingCell", Variant::Quick, [](BoardState& s) { s.place(p00, 48); }, 2, true},
    {"HomeLockRefusesTheHomeColumn", Variant::Quick, [](BoardState& s) { s.place(p00, 48); }, 3, false},
    {"OpenHomeLockAllowsTheHomeColumn", Variant::Quick, [](BoardState& s) { s.seats[0].canEnterHome = true; s.place(p00, 48); }, 3, true},
    {"NoPassingAJoint", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.place(p20, entryOn(2, 12)); s.join(p20, p21); }, 3, false},
    {"NoSingleLandingOnAJoint", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.place(p20, entryOn(2, 12)); s.join(p20, p21); }, 2, false},
    {"AJointLandsOnAnotherSeatsJoint", Variant::Master,
     [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); s.place(p20, entryOn(2, 12)); s.join(p20, p21); }, 4, true},
    {"AJointNeverLandsOnItsOwnSeatsJoint", Variant::Master,
     [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); s.place({0, 2}, 12); s.join({0, 2}, {0, 3}); }, 4, false},
};

INSTANTIATE_TEST_SUITE_P(RulesCore, CoreMayMove, ::testing::ValuesIn(kMayMove), caseName<MayMoveCase>);

struct RefusedMoveCase {
  const char* name;
  Variant variant;
  std::function<void(BoardState&)> setup;  // seat 0's pawn 0 is asked
  int value;
  MoveRefusal refusal;
};

class RefusedMoves : public ::testing::TestWithParam<RefusedMoveCase> {};

// The three functions have to agree: canMove is true exactly when whyNotMove gives None, and None
// is the one reason with an empty text. A new reason therefore needs a text as well.
TEST_P(RefusedMoves, SayWhy) {
  const RefusedMoveCase& c = GetParam();
  BoardState state = BoardState::start(c.variant, 4);
  c.setup(state);
  EXPECT_EQ(whyNotMove(state, p00, c.value), c.refusal);
  EXPECT_EQ(canMove(state, p00, c.value), c.refusal == MoveRefusal::None);
  EXPECT_EQ(moveRefusalText(c.refusal).empty(), c.refusal == MoveRefusal::None);
}

// The order of the checks shows where several reasons fit. A 7 for a pawn in the yard is BadValue
// rather than InYard, so the value is judged first. Blocked stands both for a joint in the way and
// for a closed home lock, and a pawn already home gets PastRoute like one that would overshoot.
const RefusedMoveCase kRefusedMoves[] = {
    {"Allowed", Variant::Classic, [](BoardState& s) { s.place(p00, 10); }, 3, MoveRefusal::None},
    {"NotADiceValue", Variant::Classic, [](BoardState&) {}, 7, MoveRefusal::BadValue},
    {"TheYardTakesASix", Variant::Classic, [](BoardState&) {}, 5, MoveRefusal::InYard},
    {"AJointTakesAnEvenValue", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.join(p00, p01); }, 3, MoveRefusal::OddJoint},
    {"PastHome", Variant::Classic, [](BoardState& s) { s.place(p00, 53); }, 4, MoveRefusal::PastRoute},
    {"AlreadyHome", Variant::Classic, [](BoardState& s) { s.place(p00, kHome); }, 1, MoveRefusal::PastRoute},
    {"AJointInTheWay", Variant::Master, [](BoardState& s) { s.place(p00, 10); s.place(p20, entryOn(2, 12)); s.join(p20, p21); }, 3, MoveRefusal::Blocked},
    {"TheHomeLock", Variant::Quick, [](BoardState& s) { s.place(p00, 48); }, 3, MoveRefusal::Blocked},
};

INSTANTIATE_TEST_SUITE_P(RulesCore, RefusedMoves, ::testing::ValuesIn(kRefusedMoves), caseName<RefusedMoveCase>);

// applyLateMove is for a move whose turn has already passed on. Seat 0 brings its pawn from 53 to
// 56 while seat 1 is on turn: the pawn and the count of finished pawns change, but nothing that
// belongs to the running turn does.
TEST(RulesCore, AMoveArrivingAfterItsTurnChangesThePositionButNotTheTurnUnderWay) {
  BoardState state = BoardState::start(Variant::Quick, 4);
  state.seats[0].canEnterHome = true;
  state.place(p00, 53);
  state.place(p10, entryOn(1, 20));
  state.turn = 1;  // seat 1's turn has started
  // The turn's fields get values that a normal end of move would disturb, so a reset by the late
  // move would show below.
  state.sixesInRow = 1;
  state.awaiting = Awaiting::Move;
  // This is seat 1's roll. The late move uses the 3 passed to it and must leave the 6 in place.
  state.roll = 6;
  const MoveOutcome out = applyLateMove(state, p00, 3);
  EXPECT_TRUE(out.applied);
  EXPECT_TRUE(out.seatFinished);
  EXPECT_EQ(state.pawn(p00).position, kHome);
  EXPECT_EQ(state.seats[0].finishedPawns, 1);
  // Seat 1's turn goes on as it was, and seat 0, whose turn is over, is not placed.
  EXPECT_EQ(state.turn, 1);
  EXPECT_EQ(state.sixesInRow, 1);
  EXPECT_EQ(state.awaiting, Awaiting::Move);
  EXPECT_EQ(state.roll, 6);
  EXPECT_TRUE(state.seats[0].playing);
  EXPECT_EQ(state.finishedSeats, 0);
}

// The calls build on one another: afterRoll keeps the count of sixes in the state, so the same
// call gives Choose twice and then ThirdSix, which also takes back the extra roll. No pawn is
// moved in between, so all four stay in the yard throughout.
TEST(RulesCore, TheThirdSixInARowForfeitsAndAnotherValueResetsTheCount) {
  BoardState state = BoardState::start(Variant::Classic, 4);
  EXPECT_EQ(afterRoll(state, 6).kind, RollStep::Kind::Choose);  // any pawn may leave the yard
  EXPECT_TRUE(state.extraRoll);
  EXPECT_EQ(afterRoll(state, 6).kind, RollStep::Kind::Choose);
  EXPECT_EQ(afterRoll(state, 6).kind, RollStep::Kind::ThirdSix);
  EXPECT_FALSE(state.extraRoll);
  // Set by hand so that the reset is tested from a known count of two. The 3 then moves nothing
  // out of the yard and clears the count.
  state.sixesInRow = 2;
  EXPECT_EQ(afterRoll(state, 3).kind, RollStep::Kind::NoMove);
  EXPECT_EQ(state.sixesInRow, 0);
}

// Both pawns of a joint could carry the move, but afterRoll lists the joint once, under the pawn
// that does not lead. With the other two pawns in the yard a 4 leaves a single choice, hence Only
// instead of Choose.
TEST(RulesCore, AJointAloneMovesByItselfOnThePawnThatDoesNotLead) {
  BoardState state = BoardState::start(Variant::Master, 4);
  state.place(p00, 10);
  state.join(p00, p01);  // pawn 0 leads
  const RollStep step = afterRoll(state, 4);
  EXPECT_EQ(step.kind, RollStep::Kind::Only);
  EXPECT_EQ(step.pawns, std::vector<int>{1});
}

// moveScore rates one pawn's move and chooseMove takes the highest score among the pawns it is
// given. Scoring must not move anything, because all these checks read the same position.
TEST(RulesCore, TheComputerPrefersHomeThenOwnCellThenSafeThenCaptureAndKeepsTheEarlierPawnOnTies) {
  BoardState state = BoardState::start(Variant::Classic, 4);
  state.place(p00, 20);            // lands on 23: nothing there
  state.place(p01, 53);            // home: 1000
  state.place({0, 2}, 5);          // lands on safe 8: 400
  state.place({0, 3}, 30);         // lands on 33 with seat 1's pawn: 500
  state.place(p10, entryOn(1, 33));
  EXPECT_EQ(moveScore(state, p01, 3), 1000);
  EXPECT_EQ(moveScore(state, {0, 2}, 3), 400);
  EXPECT_EQ(moveScore(state, {0, 3}, 3), 500);
  EXPECT_EQ(moveScore(state, p00, 3), 0);
  EXPECT_EQ(chooseMove(state, 0, {0, 1, 2, 3}, 3), 1);
  // Without the pawn that gets home, the capture's 500 beats the safe cell's 400 and the plain
  // move's 0.
  EXPECT_EQ(chooseMove(state, 0, {0, 2, 3}, 3), 3);
  EXPECT_EQ(chooseMove(state, 0, {0}, 3), 0);
  // With no pawn to choose from the answer is -1, which callers must not use as a pawn number.
  EXPECT_EQ(chooseMove(state, 0, std::vector<int>{}, 3), -1);
  BoardState yard = BoardState::start(Variant::Classic, 4);
  // On equal scores the earlier pawn stays chosen, so the result depends on the order of the list.
  EXPECT_EQ(chooseMove(yard, 0, {0, 1, 2, 3}, 6), 0);  // all 300: the first
  state.place(p00, 8);                                 // leaving a safe cell for nothing
  // From the safe cell 8 a 2 leads to the plain cell 10. The score falls below 0, so even a move
  // that gains nothing is preferred to this one.
  EXPECT_EQ(moveScore(state, p00, 2), -100);
}

}  // namespace
}  // namespace quorvana::rules
