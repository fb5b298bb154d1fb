// The turn ring gives the player on turn the full time again whenever his turn goes on: a new
// turn (20 s to roll), the dice showing its value (20 s to pick a pawn) and an extra roll after
// a six (20 s to roll again). Seen on his own device and on a device that replays his turn.
#include "MatchTestSupport.h"

#include "match/UpdatePlayerTimer.h"

namespace quorvana::test {
namespace {

// Longer than what a ring left over from before the refill would allow (at most 5 s of the
// run before), shorter than a full 20 s run.
constexpr double kMostOfARun = 18.0;

struct RingMatch : ::testing::Test {
  std::unique_ptr<PlayedMatch> played;
  void SetUp() override {
    LocalMatchOptions options = quickBots(MyGameMode::Classic, 11);
    options.first = 0;
    played = std::make_unique<PlayedMatch>(std::vector<MatchSeat>{{false}, {false}}, options);
    played->manual = {0, 1};
    played->start();
    played->match.placePawns(0, {5, 9, -1, -1});  // a six gives several pawns to pick from
    ASSERT_TRUE(played->startTurns());
  }
  LocalMatch::Device& device(std::size_t d) { return played->match.device(d); }
  float fill(std::size_t d, int player) {
    UpdatePlayerTimer* ring = played->gui(d).ringOf(player);
    return ring ? ring->fill() : -1.0f;
  }
  // Player `player`'s ring reads full on both devices.
  void expectFullRing(int player, const char* when) {
    for (std::size_t d : {0u, 1u}) EXPECT_GE(fill(d, player), 0.95f) << when << ", device " << d << "\n" << played->report();
  }
  // Most of a run passes and player `player` still holds the turn on both devices.
  void expectTurnHeld(int player, const char* when) {
    played->run(kMostOfARun);
    for (std::size_t d : {0u, 1u}) EXPECT_EQ(played->onTurn(d), player) << when << ", device " << d << "\n" << played->report();
  }
};

TEST_F(RingMatch, ALateSixStillLeavesTheFullTimeToPickAPawnAndToRollAgain) {
  expectFullRing(0, "at the turn start");
  played->run(15.0);  // a late roll: a quarter of the ring is left
  ASSERT_LT(fill(0, 0), 0.3f);
  ASSERT_TRUE(played->rollOn(0, 6));
  ASSERT_TRUE(played->runUntil([&] { return !LocalMatch::highlightedPawns(device(0)).empty(); }, 3.0));
  ASSERT_GE(LocalMatch::highlightedPawns(device(0)).size(), 2u) << "a pawn must be picked";
  played->run(0.2);  // the other device shows the replayed roll
  expectFullRing(0, "once the six shows");

  expectTurnHeld(0, "a late pick");
  ASSERT_FALSE(LocalMatch::highlightedPawns(device(0)).empty()) << "the pawns still wait for the pick";
  ASSERT_TRUE(LocalMatch::tapPawn(device(0), LocalMatch::highlightedPawns(device(0)).front()));
  ASSERT_TRUE(played->runUntil([&] { return LocalMatch::diceAwaitsTap(device(0)); }, 5.0)) << played->report();
  played->run(0.5);  // the other device lands the replayed move
  expectFullRing(0, "at the extra roll");

  expectTurnHeld(0, "a late extra roll");
  EXPECT_TRUE(LocalMatch::diceAwaitsTap(device(0)));
  // The ring does run out: the extra roll is lost and the turn passes.
  EXPECT_TRUE(played->runUntil([&] { return played->onTurn(0) == 1 && played->onTurn(1) == 1; }, 4.0))
      << played->report();
}

TEST_F(RingMatch, EveryNewTurnStartsWithTheFullTimeEvenAfterTheRingRanOut) {
  // Both rings run out once (player 0's, then player 1's), then player 0 is on turn again.
  ASSERT_TRUE(played->runUntil([&] { return played->onTurn(0) == 1 && played->onTurn(1) == 1; }, 22.0));
  expectFullRing(1, "at player 1's turn start");
  ASSERT_TRUE(played->runUntil([&] { return played->onTurn(0) == 0 && played->onTurn(1) == 0; }, 22.0));
  expectFullRing(0, "at player 0's second turn start");
  expectTurnHeld(0, "a late roll in the second turn");
  EXPECT_TRUE(LocalMatch::diceAwaitsTap(device(0)));
}

}  // namespace
}  // namespace quorvana::test
