// Devices stay alike when events arrive while animations run: events of one player arrive
// together in one frame, or one device gets its copy late. In each case every device agrees
// after every turn and the match ends.
#include "MatchTestSupport.h"

namespace quorvana::test {
namespace {

void expectAgreementToTheEnd(PlayedMatch& played) {
  played.manual.clear();
  ASSERT_TRUE(played.playToTheEnd()) << played.report();
  played.expectDevicesAgreeTurnByTurn();
  for (std::size_t d = 1; d < played.match.devices().size(); ++d)
    if (!played.match.device(d).left) {
      EXPECT_EQ(played.finishingOrder(d), played.finishingOrder(0)) << "device " << d;
    }
}

LocalMatchOptions options(MyGameMode mode, int first, std::uint64_t seed) {
  LocalMatchOptions o = quickBots(mode, seed);
  o.first = first;
  return o;
}

// The finisher's device sends PawnMove, FinishedGame and NextPlayerTurn the moment his pawn
// lands; another device gets all three in one frame, with a computer seat next. The landing
// there must still count for the finisher, not for the computer seat now on turn.
TEST(NetworkTiming, AFinishersMoveFinishAndHandOverInOneFrame) {
  PlayedMatch played({{false}, {true}, {false}}, options(MyGameMode::Quick, 0, 21));
  played.manual = {0, 1};
  played.start();
  played.match.placePawns(0, {55, -1, -1, -1});
  played.match.setCanEnterHome(0, true);
  ASSERT_TRUE(played.startTurns());
  LocalRoomClient& late = *played.match.device(1).room;
  late.holdIncoming();
  ASSERT_TRUE(played.rollOn(0, 1));
  ASSERT_TRUE(played.runUntil([&] { return played.gui(0).iFinished; }, 5.0));
  played.run(0.2);
  EXPECT_GE(late.pendingIncoming(), 4u);
  late.releaseIncoming();
  expectAgreementToTheEnd(played);
  EXPECT_EQ(played.finishingOrder(1).front(), LocalMatch::accountId(0, false));
}

// One player's PawnMove, DiceRoll and PawnMove of the same pawn reach another device in one
// frame: the second move must wait until the first one's slide is over.
TEST(NetworkTiming, OnePlayersMoveRollAndMoveOfOnePawnInOneFrame) {
  PlayedMatch played({{false}, {false}}, options(MyGameMode::Classic, 0, 22));
  played.manual = {0, 1};
  played.start();
  played.match.placePawns(0, {10, -1, -1, -1});
  ASSERT_TRUE(played.startTurns());
  LocalRoomClient& late = *played.match.device(1).room;
  ASSERT_TRUE(played.rollOn(0, 6));
  ASSERT_TRUE(played.runUntil([&] { return !LocalMatch::highlightedPawns(played.match.device(0)).empty(); }, 2.0));
  late.holdIncoming();  // the DiceRoll of the six went through; what follows is held
  ASSERT_TRUE(LocalMatch::tapPawn(played.match.device(0), 0));
  ASSERT_TRUE(played.rollOn(0, 3));  // one pawn on the board: it moves by itself
  ASSERT_TRUE(played.runUntil([&] { return LocalMatch::pawnOf(played.match.device(0), 0, 0)->currentPosition == 19; }, 3.0));
  late.releaseIncoming();
  played.run(3.0);
  EXPECT_EQ(LocalMatch::pawnOf(played.match.device(1), 0, 0)->currentPosition, 19);
  EXPECT_EQ(played.onTurn(1), 1);
  expectAgreementToTheEnd(played);
}

// Three human devices and a computer seat: one device gets its copy of the hand-over into the
// computer's turn 1.5 s late, so it is still playing that turn when the next human's events
// come in. They wait there until his turn begins.
TEST(NetworkTiming, ALateHandOverIntoAComputersTurnOnOneOfThreeDevices) {
  PlayedMatch played({{false}, {false}, {true}, {false}}, options(MyGameMode::Classic, 1, 23));
  played.match.device(0).room->delayNextEvent(code(NetEventCode::NextPlayerTurn), 1.5);
  played.start();
  bool held = false;
  ASSERT_TRUE(played.runUntil(
      [&] {
        held = held || played.gui(0).heldEventCount() > 0;
        return played.turns[0].size() >= 4;
      },
      60.0));
  EXPECT_TRUE(held) << "device 0 kept the next player's events back while finishing the computer's turn";
  expectAgreementToTheEnd(played);
}

// A player leaves while his pawn slides onto an opponent's pawn; one device gets the move and
// the leave notice in one frame. The capture must happen there too before his pawns go home.
TEST(NetworkTiming, APlayerLeavesInTheMiddleOfACapturingSlide) {
  PlayedMatch played({{false}, {false}, {false}}, options(MyGameMode::Classic, 0, 24));
  played.manual = {0, 1, 2};
  played.start();
  played.match.placePawns(0, {2, -1, -1, -1});
  played.match.placePawns(1, {45, -1, -1, -1});  // player 0's route entry 6
  ASSERT_TRUE(played.startTurns());
  LocalRoomClient& late = *played.match.device(2).room;
  late.holdIncoming();
  ASSERT_TRUE(played.rollOn(0, 4));
  ASSERT_TRUE(played.runUntil([&] { return LocalMatch::pawnOf(played.match.device(0), 0, 0)->currentPosition == 6; }, 2.0));
  played.run(0.2);
  played.match.leave(played.match.device(0));
  played.run(0.1);
  late.releaseIncoming();
  played.run(2.0);
  for (std::size_t d : {1u, 2u}) {
    EXPECT_EQ(LocalMatch::pawnOf(played.match.device(d), 1, 0)->currentPosition, -1) << "captured on device " << d;
    EXPECT_EQ(LocalMatch::pawnOf(played.match.device(d), 0, 0)->currentPosition, -1) << "gone home on device " << d;
    EXPECT_EQ(played.onTurn(d), 1);
  }
  EXPECT_TRUE(played.match.device(1).world->log().countContaining("Dropped") == 0);
}

}  // namespace
}  // namespace quorvana::test
