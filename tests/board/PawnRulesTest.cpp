// Pawn rules: which moves are allowed, and what an arrival does (captures, joints, home, the
// layout of a cell, slide timings).
#include <gtest/gtest.h>

#include <functional>

#include "board/BoardTable.h"
#include "board/CaseName.h"

namespace quorvana {
namespace {

// Turns a ring cell into the index that cell has on a seat's own route, so pawns of different
// seats can be put on the same cell. For seat 0 the two numbers agree on the ring: position 5 plus
// 3 is ring 8.
int onRoute(BoardTable& t, int s, int ring) { return t.routeEntry(s, ring); }

struct MoveCase {
  const char* name;
  MyGameMode mode;
  std::function<void(BoardTable&)> setup;  // seat 0's pawn 0 is the one asked
  // The dice value as rolled. A joint moves half of it, so 4 means two cells for a joint and four
  // for a single pawn.
  int value;
  bool movable;
};

class MayMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MayMove, FollowsTheRules) {
  const MoveCase& c = GetParam();
  TableOptions options;
  options.mode = c.mode;
  BoardTable t(options);
  c.setup(t);
  // This call comes before the highlight check because it does more than answer: the highlight
  // read next must agree with its verdict.
  EXPECT_EQ(t.pawn(0, 0).CheckIfCanMove(c.value), c.movable);
  EXPECT_EQ(t.pawn(0, 0).highlight->activeSelf(), c.movable);  // the local human may tap it
}

void at(BoardTable& t, int position) { t.place(0, 0, position); }
// Uses pawns 0 and 1 of seat 2. The ring number is converted first, because a joint is placed by
// its own seat's route index.
void foreignJointAtRing(BoardTable& t, int ring) { t.joint(2, 0, 1, onRoute(t, 2, ring)); }

// Positions count along seat 0's route: -1 is the yard, 50 the last cell before the home stretch,
// 56 home. From 53 a 3 gives exactly 56 and a 4 would give 57, past the end. From 45 a 5 stops at
// 50, while a 6 reaches 51, which a shut home lock refuses.
const MoveCase kMoveCases[] = {
        MoveCase{"YardWithAFive", MyGameMode::Classic, [](BoardTable&) {}, 5, false},
        MoveCase{"YardWithASix", MyGameMode::Classic, [](BoardTable&) {}, 6, true},
        MoveCase{"ThreeBeforeHomeWithAFour", MyGameMode::Classic, [](BoardTable& t) { at(t, 53); }, 4, false},
        MoveCase{"ThreeBeforeHomeWithAThree", MyGameMode::Classic, [](BoardTable& t) { at(t, 53); }, 3, true},
        MoveCase{"AlreadyHome", MyGameMode::Classic, [](BoardTable& t) { at(t, 56); }, 1, false},
        MoveCase{"HomeLockAllowsTheLastCellBeforeTheStretch", MyGameMode::Master, [](BoardTable& t) { at(t, 45); }, 5, true},
        MoveCase{"HomeLockRefusesTheStretch", MyGameMode::Master, [](BoardTable& t) { at(t, 45); }, 6, false},
        MoveCase{"QuickHasTheHomeLockToo", MyGameMode::Quick, [](BoardTable& t) { at(t, 45); }, 6, false},
        MoveCase{"ACaptureOpensTheHomeLock", MyGameMode::Master,
                 [](BoardTable& t) {
                   // The same position and value as the refused case, so the opened lock alone
                   // makes the difference.
                   at(t, 45);
                   t.ludo().setHomeOpen(0, true);
                 },
                 6, true},
        MoveCase{"ClassicHasNoHomeLock", MyGameMode::Classic, [](BoardTable& t) { at(t, 45); }, 6, true},
        MoveCase{"AJointAheadCannotBePassed", MyGameMode::Master,
                 [](BoardTable& t) {
                   // A 3 would end on 13, beyond the joint on 12, so this tests passing and not
                   // landing.
                   at(t, 10);
                   foreignJointAtRing(t, 12);
                 },
                 3, false},
        MoveCase{"ASinglePawnCannotLandOnAJoint", MyGameMode::Master,
                 [](BoardTable& t) {
                   // A 2 ends exactly on the joint's cell, 10 + 2 = 12.
                   at(t, 10);
                   foreignJointAtRing(t, 12);
                 },
                 2, false},
        MoveCase{"OwnJointBlocksToo", MyGameMode::Master,
                 [](BoardTable& t) {
                   at(t, 10);
                   t.joint(0, 1, 2, 12);
                 },
                 3, false},
        MoveCase{"AJointMovesOnlyWithAnEvenValue", MyGameMode::Master, [](BoardTable& t) { t.joint(0, 0, 1, 10); }, 3,
                 false},
        MoveCase{"AJointMovesHalfAndLandsOnAnotherSeatsJoint", MyGameMode::Master,
                 [](BoardTable& t) {
                   // Half of 4 is two cells, so the joint goes from 10 to 12 and meets the other
                   // joint exactly.
                   t.joint(0, 0, 1, 10);
                   foreignJointAtRing(t, 12);
                 },
                 4, true},
        MoveCase{"AJointCannotPassAnotherJoint", MyGameMode::Master,
                 [](BoardTable& t) {
                   // Half of 6 is three cells. The target is 13, and the joint on 12 lies in
                   // between.
                   t.joint(0, 0, 1, 10);
                   foreignJointAtRing(t, 12);
                 },
                 6, false},
        MoveCase{"AJointNeverLandsOnItsOwnSeatsJoint", MyGameMode::Master,
                 [](BoardTable& t) {
                   // The same arithmetic as the allowed landing on 12, but here the joint standing
                   // there belongs to the same seat.
                   t.joint(0, 0, 1, 10);
                   t.joint(0, 2, 3, 12);
                 },
                 4, false}};
// GoogleTest needs the generated names to be unique and made of letters, digits and underscores,
// which limits what a new case may be called.
INSTANTIATE_TEST_SUITE_P(Cases, MayMove, ::testing::ValuesIn(kMoveCases), caseName<MoveCase>);

TEST(MayMove, AComputerSeatsPawnsAreNeverOfferedForTapping) {
  BoardTable t;
  t.setTurn(1);
  // A 6 lets a pawn leave the yard, so the move is legal and the two checks below depend on the
  // seat being a computer's, not on a refusal.
  EXPECT_TRUE(t.pawn(1, 0).CheckIfCanMove(6));
  EXPECT_FALSE(t.pawn(1, 0).highlight->activeSelf());
  EXPECT_FALSE(t.pawn(1, 0).gameObject().GetComponent<Button>()->interactable);
}

// ---------------------------------------------------------------- landings

struct LandingCase {
  const char* name;
  MyGameMode mode;
  int victims;       // pawns of seat 2 on the destination
  bool safe;         // the destination is a safe cell
  // How many of the victims must be back in the yard, at position -1.
  int captured;
  bool anotherRoll;  // the local human may roll again, and the turn does not end
};

class Landing : public ::testing::TestWithParam<LandingCase> {};

// Victims are put on the destination before the move, and the checks run after enough virtual time
// for both the slide and a possible end of turn.
TEST_P(Landing, CapturesAsTheVariantSays) {
  const LandingCase& c = GetParam();
  TableOptions options;
  options.mode = c.mode;
  BoardTable t(options);
  const int from = c.safe ? 5 : 3;  // to ring 8 (safe) or ring 5 (ordinary, no arrow)
  // A safe case moves 5 + 3 = 8, an ordinary one 3 + 2 = 5.
  const int value = 3 - (c.safe ? 0 : 1);
  t.place(0, 0, from);
  for (int i = 0; i < c.victims; ++i) t.place(2, i, onRoute(t, 2, from + value));
  t.setTurn(0);
  // MakeMove takes no value; it reads the steps set here, so they must be set first.
  t.ludo().steps = value;
  t.pawn(0, 0).MakeMove();
  // The longest slide here is three cells at 0.13 s, about 0.39 s, and the end of the turn follows
  // a second later. A shorter run could miss it.
  t.run(2.0);
  int home = 0;
  for (int i = 0; i < c.victims; ++i) home += t.pawn(2, i).currentPosition == -1;
  EXPECT_EQ(home, c.captured);
  // The arriving pawn plus the survivors. Two captured victims leave 1 + 2 - 2 = 1, two protected
  // ones leave 3.
  EXPECT_EQ(t.cell(0, from + value).count(), 1 + c.victims - c.captured);
  // A capture sets this flag in Classic too, although no home lock holds pawns back there.
  EXPECT_EQ(t.seat(0).canEnterHome, c.captured > 0);
  EXPECT_EQ(t.dice(0).button->interactable, c.anotherRoll);
  EXPECT_EQ(t.match().finishTurns, c.anotherRoll ? 0 : 1);
}

// The same pair of victims on ring 5 is tried in all four variants: Master captures both, the
// others capture neither.
const LandingCase kLandingCases[] = {LandingCase{"OneOpponentIsCaptured", MyGameMode::Classic, 1, false, 1, true},
                      LandingCase{"TwoOfOneSeatProtectEachOtherInClassic", MyGameMode::Classic, 2, false, 0, false},
                      LandingCase{"TwoOfOneSeatProtectEachOtherInQuick", MyGameMode::Quick, 2, false, 0, false},
                      LandingCase{"TwoOfOneSeatProtectEachOtherInArrow", MyGameMode::Arrow, 2, false, 0, false},
                      LandingCase{"TwoOfOneSeatAreBothCapturedInMaster", MyGameMode::Master, 2, false, 2, true},
                      LandingCase{"ASafeCellCapturesNobody", MyGameMode::Classic, 1, true, 0, false},
                      LandingCase{"ASafeCellCapturesNobodyInMaster", MyGameMode::Master, 1, true, 0, false}};
INSTANTIATE_TEST_SUITE_P(Cases, Landing, ::testing::ValuesIn(kLandingCases), caseName<LandingCase>);

TEST(Landing, OnOwnPawnFormsAJointOnlyInMaster) {
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Master}) {
    TableOptions options;
    options.mode = mode;
    BoardTable t(options);
    t.place(0, 0, 3);
    t.place(0, 1, 5);
    t.setTurn(0);
    t.ludo().steps = 2;
    t.pawn(0, 0).MakeMove();
    // The two-cell slide takes about 0.26 s, so the pawn has arrived.
    t.run(0.5);
    const bool joint = mode == MyGameMode::Master;
    EXPECT_EQ(t.pawn(0, 0).isInJoint(), joint);
    EXPECT_EQ(t.pawn(0, 0).mainInJoint, joint);  // the arriving pawn leads
    EXPECT_EQ(t.pawn(0, 1).isInJoint(), joint);
    EXPECT_FALSE(t.pawn(0, 1).mainInJoint);
    // The picture changes hands: the partner shows the double one and the leader hides its single
    // one. In Classic neither switch happens.
    EXPECT_EQ(t.pawn(0, 1).pawnTopMultiple->activeSelf(), joint);
    EXPECT_EQ(t.pawn(0, 0).pawnTop->activeSelf(), !joint);
  }
}

TEST(Landing, AJointCapturesAnotherSeatsJointAndSendsBothHome) {
  TableOptions options;
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  t.joint(0, 0, 1, 6);
  t.joint(2, 0, 1, onRoute(t, 2, 9));
  t.setTurn(0);
  // The partner is asked and moved here, not the leader, and must still take the leader along.
  // Half of 6 is three cells, so both go from 6 to 9.
  ASSERT_TRUE(t.pawn(0, 1).CheckIfCanMove(6));
  t.ludo().steps = 6;
  t.pawn(0, 1).MakeMove();
  t.run(1.0);
  EXPECT_EQ(t.pawn(0, 0).currentPosition, 9);
  EXPECT_EQ(t.pawn(0, 1).currentPosition, 9);
  EXPECT_EQ(t.pawn(2, 0).currentPosition, -1);
  EXPECT_EQ(t.pawn(2, 1).currentPosition, -1);
  EXPECT_FALSE(t.pawn(2, 0).isInJoint());
  // The cell holds the two arriving pawns and nothing of seat 2's joint.
  EXPECT_EQ(t.cell(0, 9).count(), 2);
  EXPECT_TRUE(t.seat(0).canEnterHome);
  EXPECT_FALSE(t.seat(0).homeLockObjects->activeSelf());
  EXPECT_TRUE(t.dice(0).button->interactable);  // a capture grants another roll
}

TEST(Landing, HomeNeedsTheExactCountPlaysItsSoundCountsAndGrantsAnotherRoll) {
  BoardTable t;
  t.place(0, 0, 53);
  t.setTurn(0);
  t.ludo().steps = 3;
  t.pawn(0, 0).MakeMove();
  t.run(1.0);
  EXPECT_TRUE(t.pawn(0, 0).isHome());
  EXPECT_EQ(t.seat(0).finishedPawns, 1);
  EXPECT_EQ(t.world.single<AudioJournal>().count("pawn-home"), 1u);
  EXPECT_TRUE(t.dice(0).button->interactable);
  // The other three pawns are still in the yard, so one arrival does not finish the seat.
  EXPECT_EQ(t.match().finishedGames, 0);
}

TEST(Landing, TheLastPawnHomeFinishesTheSeatAndQuickNeedsOnlyOne) {
  for (MyGameMode mode : {MyGameMode::Classic, MyGameMode::Quick}) {
    TableOptions options;
    options.mode = mode;
    BoardTable t(options);
    // Quick keeps home shut until a capture, and this test makes none, so the lock is opened by
    // hand.
    t.ludo().setHomeOpen(0, true);
    if (mode == MyGameMode::Classic) {
      // With three pawns already on 56, the slide from 53 brings in the fourth.
      for (int i = 1; i < 4; ++i) t.place(0, i, 56);
    }
    t.place(0, 0, 53);
    t.setTurn(0);
    t.ludo().steps = 3;
    t.pawn(0, 0).MakeMove();
    // Long enough for an ordinary end of turn to have come, so the zero checked below means that
    // none was sent.
    t.run(2.0);
    EXPECT_EQ(t.match().finishedGames, 1) << toString(mode);
    EXPECT_FALSE(t.dice(0).button->interactable);  // no further roll and no end of turn of its own
    EXPECT_EQ(t.match().finishTurns, 0);
  }
}

// ---------------------------------------------------------------- layout and timing

TEST(Layout, TwoPawnsOfDifferentSeatsSitTenUnitsApartWithTheLocalPlayersOnTheRight) {
  BoardTable t;
  // Ring 8 is a safe cell, so the arrival from 5 with a 3 captures nothing and both pawns share
  // the cell.
  t.place(2, 0, onRoute(t, 2, 8));
  t.place(0, 0, 5);
  t.setTurn(0);
  t.ludo().steps = 3;
  t.pawn(0, 0).MakeMove();
  t.run(1.0);
  const Vec2 centre = t.cell(0, 8).position();
  EXPECT_FLOAT_EQ(t.pawn(0, 0).gameObject().anchoredPosition.x, centre.x + 5.0f);
  EXPECT_FLOAT_EQ(t.pawn(2, 0).gameObject().anchoredPosition.x, centre.x - 5.0f);
  EXPECT_FLOAT_EQ(t.pawn(2, 0).gameObject().localScale.x, 0.95f);
  EXPECT_FLOAT_EQ(t.pawn(0, 0).gameObject().localScale.y, 0.95f);
  EXPECT_GT(t.pawn(0, 0).gameObject().siblingIndex(), t.pawn(2, 0).gameObject().siblingIndex());
}

TEST(Layout, FourPawnsSpreadOverTheCellAtEightyFivePercent) {
  BoardTable t;
  // One pawn from each of the other seats, all on safe ring 8, so the arriving pawn makes four.
  for (int s = 1; s < 4; ++s) t.place(s, 0, onRoute(t, s, 8));
  t.place(0, 0, 5);
  t.setTurn(0);
  t.ludo().steps = 3;
  t.pawn(0, 0).MakeMove();
  t.run(1.0);
  const Vec2 centre = t.cell(0, 8).position();
  std::vector<float> xs;
  for (int s = 0; s < 4; ++s) {
    xs.push_back(t.pawn(s, 0).gameObject().anchoredPosition.x - centre.x);
    EXPECT_FLOAT_EQ(t.pawn(s, 0).gameObject().localScale.x, 0.85f);
  }
  // Must be checked before the sort, after which the index no longer tells the seat.
  EXPECT_FLOAT_EQ(xs[0], 7.5f);  // the local player's pawn is rightmost
  std::sort(xs.begin(), xs.end());
  // Neighbours are 5 units apart and the row is centred on the cell. This comparison is exact,
  // unlike the tolerant ones above.
  EXPECT_EQ(xs, (std::vector<float>{-7.5f, -2.5f, 2.5f, 7.5f}));
}

TEST(Timing, LeavingTheYardTakesAQuarterSecondAndEachCellAboutAnEighth) {
  BoardTable t;
  t.setTurn(0);
  t.ludo().steps = 6;
  LudoPawnController& pawn = t.pawn(0, 0);
  pawn.MakeMove();
  EXPECT_EQ(pawn.currentPosition, 0);  // the position is the destination at once
  // The checks at 0.2 s and 0.3 s bracket the quarter second: the cell lists the pawn when the
  // slide ends, although the position changed at once.
  t.run(0.2);
  EXPECT_FALSE(t.cell(0, 0).contains(pawn.gameObject()));
  t.run(0.1);
  EXPECT_TRUE(t.cell(0, 0).contains(pawn.gameObject()));
  EXPECT_EQ(pawn.gameObject().anchoredPosition, t.cell(0, 0).position());

  t.setTurn(0);
  t.ludo().steps = 6;
  pawn.MakeMove();
  EXPECT_EQ(pawn.currentPosition, 6);
  t.run(0.7);  // six cells at 0.13 s: 0.78 s
  EXPECT_FALSE(t.cell(0, 6).contains(pawn.gameObject()));
  // Now 0.85 s in total, just past the 0.78 s the six cells take.
  t.run(0.15);
  EXPECT_TRUE(t.cell(0, 6).contains(pawn.gameObject()));
  // The journal covers both moves: one step for leaving the yard and six for the cells. The two
  // sounds are added up because the test fixes their total, not their split.
  EXPECT_EQ(t.world.single<AudioJournal>().count("pawn-step-1") + t.world.single<AudioJournal>().count("pawn-step-2"), 7u);
}

TEST(Cells, APawnIsListedOnceAndRemovingAnAbsentPawnChangesNothing) {
  BoardTable t;
  LudoPathObjectController& cell = t.cell(0, 5);
  cell.AddPawn(t.pawn(0, 0).gameObject());
  // The repeated add must not create a second entry, or the count below would be 2.
  cell.AddPawn(t.pawn(0, 0).gameObject());
  cell.RemovePawn(t.pawn(0, 1).gameObject());
  EXPECT_EQ(cell.count(), 1);
  EXPECT_EQ(t.pawn(0, 1).currentPosition, -1);  // the yard is on no cell's list
}

TEST(Cells, APawnSentBackToItsYardLeavesItsCellAndItsJoint) {
  TableOptions options;
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  t.joint(1, 0, 1, 20);
  // Called on one pawn of the joint, yet the partner must go too: the cell ends up empty and the
  // checks below look at pawn 1.
  t.pawn(1, 0).GoToInitPosition(false);  // as for a seat that left the match
  t.run(0.5);
  EXPECT_EQ(t.cell(1, 20).count(), 0);
  EXPECT_EQ(t.pawn(1, 1).currentPosition, -1);
  EXPECT_FALSE(t.pawn(1, 1).isInJoint());
  // Half a second of virtual time has let the slide home finish, so the picture stands exactly on
  // its starting place.
  EXPECT_EQ(t.pawn(1, 1).gameObject().anchoredPosition, t.pawn(1, 1).initPosition);
}

}  // namespace
}  // namespace quorvana
