// A roll or a move sent in another human's name. With two devices the named player's own
// device is the only receiver and drops it anyway; from three humans on it also reaches
// devices that play neither the sender nor the named player, where only the check that an
// event comes from the player it names keeps it off the board.
#include "MatchTestSupport.h"

#include "board/GameDiceController.h"
#include "platform/core/Animator.h"

namespace quorvana::test {
namespace {

TEST(ForgedEvents, ARollOrMoveInAnotherHumansNameIsDroppedOnEveryOtherDevice) {
  const struct {
    const char* what;
    int code;
    std::string content;
  } forged[] = {
      {"a six for the player on turn", static_cast<int>(EnumGame::DiceRoll), "6;1"},
      {"his pawn out of the yard", static_cast<int>(EnumGame::PawnMove), "0;1;6"},
      {"a six for a player waiting for his turn", static_cast<int>(EnumGame::DiceRoll), "6;2"},
      {"a waiting player's pawn out of the yard", static_cast<int>(EnumGame::PawnMove), "1;2;6"},
  };
  for (int players : {3, 4}) {
    SCOPED_TRACE(std::to_string(players) + " humans");
    LocalMatchOptions options = quickBots(MyGameMode::Classic, 23);
    options.first = 1;
    PlayedMatch played(std::vector<MatchSeat>(static_cast<std::size_t>(players), MatchSeat{false}), options);
    for (int d = 0; d < players; ++d) played.manual.insert(static_cast<std::size_t>(d));
    played.start();
    ASSERT_TRUE(played.startTurns());
    ASSERT_TRUE(played.runUntil([&] { return LocalMatch::diceAwaitsTap(played.match.device(1)); }, 5.0));

    // Device 0 speaks for players 1 and 2; the last device gets all of it in one frame.
    LocalMatch::Device& last = played.match.device(static_cast<std::size_t>(players - 1));
    last.room->holdIncoming();
    std::vector<TurnSnapshot> before;
    std::vector<std::size_t> drops;
    for (int d = 0; d < players; ++d) {
      before.push_back(snapshotOf(played.match.device(static_cast<std::size_t>(d))));
      drops.push_back(played.match.device(static_cast<std::size_t>(d)).world->log().countContaining("Dropped event"));
    }
    for (const auto& f : forged) played.match.device(0).room->raiseEvent(f.code, f.content);
    played.run(0.2);
    last.room->releaseIncoming();
    played.run(1.0);

    for (int d = 1; d < players; ++d) {
      LocalMatch::Device& receiver = played.match.device(static_cast<std::size_t>(d));
      SCOPED_TRACE("device " + std::to_string(d));
      EXPECT_EQ(receiver.world->log().countContaining("Dropped event") - drops[static_cast<std::size_t>(d)],
                std::size(forged))
          << "each forged event is dropped with a log line";
      EXPECT_EQ(snapshotOf(receiver), before[static_cast<std::size_t>(d)]) << played.report();
      EXPECT_EQ(played.gui(static_cast<std::size_t>(d)).heldEventCount(), 0u) << "nothing kept for later";
      for (int named : {1, 2}) {
        auto* dice = LocalMatch::diceOf(receiver, named);
        EXPECT_FALSE(dice->diceAnim->GetComponent<Animator>()->isPlaying()) << "player " << named << "'s dice rolls";
      }
      EXPECT_EQ(played.onTurn(static_cast<std::size_t>(d)), 1);
    }

    // The named player's own turn goes on untouched: his real roll of 3 moves nothing (every
    // pawn is in the yard) and hands the turn on everywhere.
    ASSERT_TRUE(played.rollOn(1, 3));
    EXPECT_TRUE(played.runUntil([&] {
      for (int d = 0; d < players; ++d)
        if (played.onTurn(static_cast<std::size_t>(d)) != 2) return false;
      return true;
    }, 5.0)) << played.report();
    played.expectDevicesAgreeTurnByTurn();
  }
}

}  // namespace
}  // namespace quorvana::test
