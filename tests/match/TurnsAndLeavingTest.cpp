// The turn cycle across devices: the local ring running out, players leaving on turn, off turn
// and during the readiness wait.
#include "MatchTestSupport.h"

#include "board/LudoPathObjectController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/AudioSource.h"

namespace quorvana::test {
namespace {

// No seat here is a computer's, so device d plays player d, and the tests below use one number for
// both.
std::vector<MatchSeat> humans(int n) { return std::vector<MatchSeat>(static_cast<std::size_t>(n), MatchSeat{false}); }

// Puts every device into manual, so no one rolls unless the test calls rollOn. The match comes
// back not yet started because the order matters to the callers: start(), then placePawns(), then
// startTurns().
std::unique_ptr<PlayedMatch> manualMatch(int players, int first, MyGameMode mode = MyGameMode::Classic) {
  LocalMatchOptions options = quickBots(mode, 11);
  options.first = first;
  auto played = std::make_unique<PlayedMatch>(humans(players), options);
  for (int d = 0; d < players; ++d) played->manual.insert(static_cast<std::size_t>(d));
  return played;
}

TEST(TurnRing, RunningOutPassesTheTurnWithOneHandOverAndLosesAnUnusedSix) {
  for (bool rolledSix : {false, true}) {
    SCOPED_TRACE(rolledSix ? "after rolling a six" : "before rolling");
    auto match = manualMatch(2, 0);
    PlayedMatch& played = *match;
    played.start();
    // With two pawns out, a six leaves a choice, so the turn waits for a pick that does not come
    // and the ring can run out in the second pass too.
    played.match.placePawns(0, {5, 9, -1, -1});
    ASSERT_TRUE(played.startTurns());
    if (rolledSix) {
      ASSERT_TRUE(played.rollOn(0, 6));
      played.run(1.0);
      ASSERT_GE(LocalMatch::highlightedPawns(played.match.device(0)).size(), 2u) << "a pawn must be picked";
    }
    // Longer than one 20 s ring and shorter than two: player 0's time is over, while player 1, on
    // turn since then, still has most of his.
    played.run(25.0);
    // One hand-over and no PawnMove reached the other device: the time running out passes the turn
    // on without playing a pawn for the player.
    EXPECT_EQ(played.received[1][code(NetEventCode::NextPlayerTurn)], 1);
    EXPECT_EQ(played.received[1][static_cast<int>(EnumGame::PawnMove)], 0);
    EXPECT_EQ(played.onTurn(0), 1);
    EXPECT_EQ(played.onTurn(1), 1);
    EXPECT_TRUE(LocalMatch::highlightedPawns(played.match.device(0)).empty()) << "the six is lost";
    EXPECT_EQ(snapshotOf(played.match.device(0)).pawns[0], (std::array<int, 4>{5, 9, -1, -1}));
    EXPECT_EQ(played.logCount(0, "Timer call finish turn"), 1u);
    EXPECT_EQ(played.match.device(0).world->single<AudioJournal>().count("timer-tick"), 1u)
        << "the warning starts once, below a quarter";
    EXPECT_EQ(played.logCount(1, "Timer call finish turn"), 0u) << "another player's ring ends nothing here";
    played.expectDevicesAgreeTurnByTurn();
  }
}

TEST(Leaving, APlayerWhoLeavesOnTurnHandsTheTurnOnAtOnceEverywhere) {
  auto match = manualMatch(3, 1);
  PlayedMatch& played = *match;
  played.start();
  ASSERT_TRUE(played.startTurns());
  // The leave has to fall into a turn that has begun but not been rolled, so wait until his dice
  // can be tapped.
  ASSERT_TRUE(played.runUntil([&] { return LocalMatch::diceAwaitsTap(played.match.device(1)); }, 5.0));
  played.match.leave(played.match.device(1));
  // Half a second is far less than a ring's 20 s, so a turn that has moved on by now was passed by
  // the leave and not by the time running out.
  played.run(0.5);
  for (std::size_t d : {0u, 2u}) {
    EXPECT_EQ(played.onTurn(d), 2) << "device " << d;
    EXPECT_TRUE(played.gui(d).avatarOf(1)->hasLeft());
    EXPECT_EQ(played.gui(d).ActivePlayersInRoom, 2);
  }
  EXPECT_TRUE(LocalMatch::diceAwaitsTap(played.match.device(2))) << "the next player's turn has started";
  played.expectDevicesAgreeTurnByTurn();
}

TEST(Leaving, APlayerWhoLeavesOffTurnTakesHisPawnsOffTheBoard) {
  auto match = manualMatch(3, 0);
  PlayedMatch& played = *match;
  played.start();
  // Two of his pawns share the cell at 20, so clearing that cell must take both off its list, not
  // just one.
  played.match.placePawns(2, {10, 20, 20, -1});
  ASSERT_TRUE(played.startTurns());
  played.match.leave(played.match.device(2));
  played.run(0.5);
  for (std::size_t d : {0u, 1u}) {
    EXPECT_EQ(played.onTurn(d), 0) << "the turn stays where it was";
    EXPECT_EQ(snapshotOf(played.match.device(d)).pawns[2], (std::array<int, 4>{-1, -1, -1, -1}));
    // The snapshot above gives pawn positions, while a cell keeps its own list of the pawns on it.
    // Walking the whole route, not just 10 and 20, shows that none of his four pawns is still
    // listed on it.
    LudoPawnController* pawn = LocalMatch::pawnOf(played.match.device(d), 2, 0);
    for (int position = 0; position < pawn->pathLength(); ++position)
      for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(pawn->cellAt(position)->contains(LocalMatch::pawnOf(played.match.device(d), 2, k)->gameObject()))
            << "a departed pawn stays listed on its cell at " << position;
  }
}

// One device reports ready and leaves while another device's match starts three seconds late:
// the others wait for the late device, and nobody is counted twice.
TEST(Leaving, APlayerWhoLeavesDuringTheReadinessWaitIsNeitherWaitedForNorCountedTwice) {
  LocalMatchOptions options = quickBots(MyGameMode::Quick, 12);
  // One delay per device: device 2's match starts 3 s late. The runs of 1.0 s and 1.5 s below add
  // up to 2.5 s, so the checks fall before it.
  options.sceneDelays = {0.0, 0.0, 3.0};
  PlayedMatch played(humans(3), options);
  played.start();
  played.run(1.0);
  played.match.leave(played.match.device(1));
  played.run(1.5);
  EXPECT_FALSE(played.gui(0).AllPlayersReady) << "the late device has not reported yet";
  // The number to wait for stays at three seats after the leave.
  EXPECT_EQ(played.gui(0).requiredToStart, 3);
  // A start that still waited for the leaver would keep the match from ending.
  ASSERT_TRUE(played.playToTheEnd());
  played.expectDevicesAgreeTurnByTurn();
  EXPECT_EQ(played.finishingOrder(0), played.finishingOrder(2));
  EXPECT_EQ(played.turns[0].size(), played.turns[2].size()) << "both devices played the same turns";
}

}  // namespace
}  // namespace quorvana::test
