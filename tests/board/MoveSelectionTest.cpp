// Move selection after a roll, the computer's choice and its shared lists, and the board
// events of other devices.
#include <gtest/gtest.h>

#include "board/BoardTable.h"
#include "board/CaseName.h"
#include "platform/ui/Image.h"

namespace quorvana {
namespace {

// Converts a ring cell to seat s's own route entry: ring 35 is entry 9 for seat 2, whose route
// starts at ring 26, and ring 17 is entry 43 after wrapping.
int onRoute(BoardTable& t, int s, int ring) { return t.routeEntry(s, ring); }

TEST(MoveSelection, TheThirdSixInARowForfeitsTheRollAndEndsTheTurnASecondLater) {
  BoardTable t;
  t.setTurn(0);
  t.ludo().setMyTurn();
  t.ludo().setSixesInRow(2);
  t.ludo().HighlightPawnsToMove(1, 6);
  EXPECT_FALSE(t.pawn(0, 0).highlight->activeSelf());
  EXPECT_FALSE(t.ludo().nextShotPossible);
  t.run(0.9);
  EXPECT_EQ(t.match().finishTurns, 0);
  t.run(0.2);
  EXPECT_EQ(t.match().finishTurns, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.pawn(0, i).currentPosition, -1);
  t.ludo().setMyTurn();
  EXPECT_EQ(t.ludo().SixStepsCount, 0);
}

TEST(MoveSelection, ASixThatMovesNothingEndsTheTurnASecondLater) {
  BoardTable t;
  for (int i = 0; i < 3; ++i) t.place(0, i, 56);
  // Home is entry 56, so this pawn needs exactly a three; a six would reach 59. With the other
  // three pawns home, nothing can move and the turn ends in spite of the six.
  t.place(0, 3, 53);
  t.setTurn(0);
  t.ludo().setMyTurn();
  t.ludo().HighlightPawnsToMove(1, 6);
  EXPECT_TRUE(t.world.log().has("game controller call finish turn"));
  t.run(1.1);
  EXPECT_EQ(t.match().finishTurns, 1);
}

TEST(MoveSelection, TheOnlyMovablePawnOfTheLocalHumanMovesWithoutATapAndIsSent) {
  BoardTable t;
  t.place(0, 2, 10);
  t.setTurn(0);
  t.match().currentPlayerIndex = 0;
  t.ludo().setMyTurn();
  // The other pawns are in the yard and need a six, which leaves pawn 2 as the single choice, and
  // it moves within this call.
  t.ludo().HighlightPawnsToMove(1, 3);
  EXPECT_EQ(t.pawn(0, 2).currentPosition, 13);
  ASSERT_EQ(t.match().sent.size(), 1u);
  // The text is pawn, seat, value.
  EXPECT_EQ(t.match().sent[0], std::make_pair(EnumGame::PawnMove, std::string("2;0;3")));
  EXPECT_TRUE(t.gm().diceShot);
  // The first second covers the slide of three cells, the second run the one-second wait before
  // the turn ends.
  t.run(1.0);
  t.run(1.1);
  EXPECT_EQ(t.match().finishTurns, 1);
}

TEST(MoveSelection, SeveralMovablePawnsOfTheLocalHumanWaitForATap) {
  BoardTable t;
  t.place(0, 0, 10);
  t.setTurn(0);
  t.ludo().setMyTurn();
  // A six moves pawn 0 to 16 or brings out any of the three yard pawns, so four choices are open
  // and the board must not choose by itself.
  t.ludo().HighlightPawnsToMove(1, 6);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(t.pawn(0, i).highlight->activeSelf()) << i;
  // Three seconds is well past the delays seen elsewhere, so a move made without a tap would show
  // here.
  t.run(3.0);
  EXPECT_EQ(t.pawn(0, 0).currentPosition, 10);
  EXPECT_TRUE(t.pawn(0, 1).gameObject().GetComponent<Button>()->click());
  EXPECT_EQ(t.pawn(0, 1).currentPosition, 0);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.pawn(0, i).highlight->activeSelf());
}

// ---------------------------------------------------------------- the computer's score

struct ScoreCase {
  const char* name;
  MyGameMode mode;
  int from;        // seat 1's pawn 0 position (-1: yard)
  int value;
  // This is a position on seat 1's own route, while the next field is a ring cell, because seat 2
  // counts its route from another start.
  int ownAt;       // a pawn of seat 1 at this position, -1: none
  int otherAtRing; // a pawn of seat 2 on this ring cell, -1: none
  bool canEnterHome;
  int score;
};

// Seat 1 starts at ring 13, so its position p on the ring is cell 13 + p. Position 20 with a two
// reaches 22, which is ring 35, the cell where the opponent stands. One row puts an own pawn there
// as well, to show that 700 wins over 500 and the scores are not added.
const ScoreCase kScoreCases[] = {
    {"YardWithASix", MyGameMode::Classic, -1, 6, -1, -1, false, 300},
    {"YardWithoutASix", MyGameMode::Classic, -1, 5, -1, -1, false, 0},
    {"QuickWithTheHomeLockOpen", MyGameMode::Quick, 30, 2, -1, -1, true, 500},
    {"ExactlyHome", MyGameMode::Classic, 52, 4, -1, -1, false, 1000},
    {"OntoASafeCell", MyGameMode::Classic, 6, 2, -1, -1, false, 400},     // ring 19 to 21
    {"OntoOwnPawn", MyGameMode::Classic, 10, 2, 12, -1, false, 700},
    {"OntoAnOpponent", MyGameMode::Classic, 20, 2, -1, 35, false, 500},
    {"OwnPawnOutranksACapture", MyGameMode::Classic, 20, 2, 22, 35, false, 700},
    {"LeavingASafeCell", MyGameMode::Classic, 8, 2, -1, -1, false, -100},  // ring 21 to 23
    {"AnOrdinaryMove", MyGameMode::Classic, 10, 2, -1, -1, false, 0},
};

class Score : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Score, FirstMatchingRuleWins) {
  const ScoreCase& c = GetParam();
  TableOptions options;
  options.mode = c.mode;
  BoardTable t(options);
  t.setTurn(1);
  t.ludo().setHomeOpen(1, c.canEnterHome);
  t.place(1, 0, c.from);
  if (c.ownAt >= 0) t.place(1, 1, c.ownAt);
  if (c.otherAtRing >= 0) t.place(2, 0, onRoute(t, 2, c.otherAtRing));
  EXPECT_EQ(t.pawn(1, 0).GetMoveScore(c.value), c.score);
}

INSTANTIATE_TEST_SUITE_P(Cases, Score, ::testing::ValuesIn(kScoreCases), caseName<ScoreCase>);

TEST(ComputerChoice, MovesOntoItsOwnPawnRatherThanCaptureOrReachASafeCell) {
  TableOptions options;
  // Equal delays make the timing below independent of where the counter stands in the list.
  options.botDelays = std::vector<float>(10, 0.5f);
  BoardTable t(options);
  t.place(1, 0, 2);                      // capture: ring 17 holds seat 2's pawn (500)
  t.place(2, 0, onRoute(t, 2, 17));
  t.place(1, 1, 6);                      // safe cell ring 21 (400)
  t.place(1, 2, 10);                     // onto own pawn 3 (700)
  // This pawn would itself go from 12 to 14, an ordinary move scoring 0, so it does not compete
  // with the 700 of the pawn joining it.
  t.place(1, 3, 12);
  t.setTurn(1);
  const int counter = t.ludo().botCounter;
  t.ludo().HighlightPawnsToMove(1, 2);
  // Checked at 0.4 s and 0.6 s, on either side of the 0.5 s delay.
  t.run(0.4);
  EXPECT_EQ(t.pawn(1, 2).currentPosition, 10);  // the chosen move waits its delay
  t.run(0.2);
  EXPECT_EQ(t.pawn(1, 2).currentPosition, 12);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 2);
  EXPECT_EQ(t.pawn(1, 1).currentPosition, 6);
  // Choosing a move uses up one step of the shared lists.
  EXPECT_EQ(t.ludo().botCounter, counter + 1);
  EXPECT_TRUE(t.match().sent.empty());  // computer moves are never sent
}

TEST(ComputerChoice, OfEqualScoresTheEarlierPawnMoves) {
  TableOptions options;
  options.botDelays = std::vector<float>(10, 0.2f);
  BoardTable t(options);
  // Both moves score 0: ring 43 to 44 and ring 1 to 2 touch no safe cell and no other pawn.
  t.place(1, 2, 30);
  t.place(1, 3, 40);
  t.setTurn(1);
  t.ludo().HighlightPawnsToMove(1, 1);
  t.run(1.0);
  EXPECT_EQ(t.pawn(1, 2).currentPosition, 31);
  EXPECT_EQ(t.pawn(1, 3).currentPosition, 40);
}

TEST(ComputerChoice, TheListsAreReadAtTheCounterAsEveryDeviceReadsThem) {
  // With c the counter when the turn starts: the roll waits delay c + 1 and shows value c + 2;
  // a chosen move waits delay c + 2 and leaves the counter at c + 2.
  TableOptions options;
  // With the counter at 5, the roll waits entry 6 (0.7 s), shows dice entry 7 (a two), and the
  // move waits delay entry 7 (1.3 s). The other entries are 0.1 s and 1, so reading at a wrong
  // index changes the timing or the value.
  options.botDelays = {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.7f, 1.3f, 0.1f, 0.1f};
  options.botDice = {1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
  BoardTable t(options);
  t.place(1, 0, 10);
  t.place(1, 1, 20);
  t.ludo().botCounter = 5;
  t.setTurn(1);
  t.ludo().BotTurn(true);
  // The roll is due at 0.7 s; the checks fall at 0.65 s and 0.75 s.
  t.run(0.65);
  EXPECT_EQ(t.logCount("Roll Dice bot"), 0u);
  t.run(0.1);
  EXPECT_EQ(t.logCount("Roll Dice bot"), 1u);
  EXPECT_EQ(t.dice(1).steps, 2);
  // Rolling at 0.7 s, the animation ends near 1.2 s and the move is due near 2.5 s. This run stops
  // at 2.45 s, and the last one at 2.65 s.
  t.run(0.5 + 1.2);  // the animation, then most of the move's delay
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 10);
  t.run(0.2);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 12);
  EXPECT_EQ(t.ludo().botCounter, 7);
}

TEST(ComputerChoice, UnusableListsNeverStopTheGame) {
  TableOptions options;
  // One delay is negative, the other absurdly long, and the only dice value lies outside 1 to 6.
  // Each must be logged and replaced so the turn still goes on.
  options.botDelays = {-3.0f, 1e9f};
  options.botDice = {9};
  BoardTable t(options);
  t.setTurn(1);
  t.ludo().BotTurn(true);
  t.run(62.0);  // an endless wait becomes the longest allowed one, 60 s
  EXPECT_TRUE(t.world.log().hasPrefix("Bad computer delay"));
  EXPECT_TRUE(t.world.log().hasPrefix("Bad computer dice value"));
  EXPECT_GE(t.logCount("Roll Dice bot"), 1u);
  // The substitute value is not fixed by the test, only its range.
  EXPECT_GE(t.dice(1).steps, 1);
  EXPECT_LE(t.dice(1).steps, 6);
}

TEST(ComputerChoice, LongDelaysUpToAMinuteAreKept) {
  TableOptions options;
  options.botDelays = {30.0f, 30.0f};
  BoardTable t(options);
  t.setTurn(1);
  t.ludo().BotTurn(true);
  // The checks at 29.9 s and 30.1 s show that a long but permitted delay is neither shortened nor
  // reported.
  t.run(29.9);
  EXPECT_EQ(t.logCount("Roll Dice bot"), 0u);
  t.run(0.2);
  EXPECT_EQ(t.logCount("Roll Dice bot"), 1u);
  EXPECT_FALSE(t.world.log().hasPrefix("Bad computer delay"));
}

// ---------------------------------------------------------------- events of other devices

TableOptions allHumans() {
  TableOptions options;
  // Seat 0 is the local player, and seats 1 to 3 stand for people on other devices, whose moves
  // arrive as events.
  options.bots = {false, false, false, false};
  return options;
}

TEST(BoardEvents, APawnMoveMovesThatPawnByTheValueAndAJointByHalf) {
  for (bool joint : {false, true}) {
    TableOptions options = allHumans();
    options.mode = MyGameMode::Master;
    BoardTable t(options);
    if (joint)
      t.joint(1, 2, 3, 10);
    else
      t.place(1, 2, 10);
    t.setTurn(1);
    // Code 51 carries pawn, seat and value. A single pawn goes from 10 to 14; a joint moves half
    // of four, to 12.
    t.ludo().OnEvent(51, "2;1;4", 7);
    EXPECT_EQ(t.pawn(1, 2).currentPosition, joint ? 12 : 14);
    t.run(1.0);
    EXPECT_EQ(t.pawn(1, 2).myTurn, false);
    EXPECT_GE(t.match().restarts, 1);  // the arrival restarts that seat's ring
    EXPECT_EQ(t.match().finishTurns, 0);  // that device ends its own turn
  }
}

TEST(BoardEvents, ADiceRollReplaysTheRollAndPausesTheRingButChoosesNothing) {
  BoardTable t(allHumans());
  t.setTurn(3);
  // Code 50 carries value and seat, here a six for seat 3.
  t.ludo().OnEvent(50, "6;3", 7);
  EXPECT_EQ(t.match().pauses, 1);
  EXPECT_TRUE(t.dice(3).diceAnim->activeSelf());
  t.run(0.7);
  EXPECT_EQ(t.dice(3).steps, 6);
  EXPECT_EQ(t.dice(3).diceValueObject->GetComponent<Image>()->sprite.name, "dice-6");
  // A six would let these pawns out, but the choice belongs to the other device and must arrive as
  // its own event.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(t.pawn(3, i).isOnBoard);
}

TEST(BoardEvents, BadEventsAreDroppedWithALogLine) {
  // The rows cover malformed text (letters, a stray space, missing fields, overflow, excessive
  // length), seats or values out of range, and well-formed moves that the rules refuse: pawn 3
  // leaving the yard with a four, the joint moving by three, and pawn 1 going from 53 past home
  // with a six.
  const std::pair<int, std::string> bad[] = {
      {51, "x;1;4"}, {51, "2;9;4"}, {51, "2;1;7"}, {51, "2;1"},   {51, ""},       {51, "-1;1;4"}, {51, "2;1;0"},
      {51, "2 ;1;4"}, {51, "3;1;4"}, {51, "0;1;3"}, {51, "1;1;6"}, {50, "7;1"},   {50, "6;8"},     {50, "a;1"},
      {50, "6"},      {52, "1"},     {52, "9;0"},   {51, "2;1;99999999999999999999"}, {51, std::string(200, '1')},
  };
  TableOptions options = allHumans();
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  t.joint(1, 0, 2, 10);  // pawn 0 and 2: a joint (odd values refused)
  t.place(1, 1, 53);     // pawn 1: three cells before home
  t.setTurn(1);
  for (const auto& [code, text] : bad) {
    // Taken afresh for each event, so the check demands exactly one drop line per event and not
    // merely some line in the log.
    const std::size_t drops = t.world.log().countContaining("Dropped board event");
    t.ludo().OnEvent(code, text, 7);
    EXPECT_EQ(t.world.log().countContaining("Dropped board event"), drops + 1) << code << " \"" << text << "\"";
  }
  // Gives any move or roll that was wrongly started time to show before the positions are checked.
  t.run(1.0);
  EXPECT_EQ(t.pawn(1, 0).currentPosition, 10);
  EXPECT_EQ(t.pawn(1, 1).currentPosition, 53);
  EXPECT_EQ(t.pawn(1, 3).currentPosition, -1);
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(t.dice(s).diceAnim->activeSelf());
}

TEST(BoardEvents, AReplayedMoveTheRulesRefuseIsDroppedWithTheirReason) {
  // A joint of seat 2 stands two cells ahead of seat 1's pawn: no pawn passes it. The move
  // was played before (only the yard, an odd joint value and the route were checked), and the
  // held position then followed what the pawns showed.
  TableOptions options = allHumans();
  options.mode = MyGameMode::Master;
  BoardTable t(options);
  t.place(1, 1, 8);
  t.joint(2, 0, 1, onRoute(t, 2, (13 * t.corner(1) + 10) % 52));  // on seat 1's route entry 10
  t.setTurn(1);
  t.ludo().OnEvent(51, "1;1;3", 7);
  EXPECT_TRUE(t.world.log().has("Dropped board event 51: a joint or the home lock is in the way"));
  t.run(1.0);
  EXPECT_EQ(t.pawn(1, 1).currentPosition, 8);
  EXPECT_EQ(t.ludo().boardState().pawn({1, 1}).position, 8);
}

TEST(BoardEvents, APawnRemoveSendsThePawnHomeAndOtherCodesAreLeftToOthers) {
  BoardTable t(allHumans());
  t.place(1, 2, 10);
  // Code 52 names the seat first and then the pawn, the reverse of a pawn move.
  t.ludo().OnEvent(52, "1;2", 7);
  // An unknown code is logged as received but must not count as a dropped event, since it may
  // belong to another listener.
  t.ludo().OnEvent(172, "", 7);
  EXPECT_EQ(t.pawn(1, 2).currentPosition, -1);
  EXPECT_EQ(t.cell(1, 10).count(), 0);
  EXPECT_EQ(t.world.log().countContaining("Dropped board event"), 0u);
  EXPECT_TRUE(t.world.log().has("Received event Ludo: 172"));
}

}  // namespace
}  // namespace quorvana
