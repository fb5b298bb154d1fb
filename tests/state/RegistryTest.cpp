// The state registry, seat records and the small shared components.
#include <gtest/gtest.h>

#include "state/DeviceFixture.h"

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "state/GameManager.h"
#include "state/SharedComponents.h"

namespace quorvana {
namespace {

// GameManager::Instance() without an argument answers for the fixture's current world. A seat made
// by PlayerObject::create either gets its statistics at once or sends a request to the recording
// backend, whose reply is handled in a later frame. Components likewise act when a build scope
// closes or a frame runs, so the order of steps in these tests matters.
struct Device : quorvana::testing::DeviceFixture {};

TEST_F(Device, TheFirstAccessGivesTheInitialValues) {
  GameManager& registry = GameManager::Instance();
  EXPECT_FLOAT_EQ(registry.playerTime, 20.0f);
  EXPECT_EQ(registry.requiredPlayers, 4);
  EXPECT_EQ(registry.readyPlayersCount, 1);
  EXPECT_TRUE(registry.opponentActive);
  EXPECT_EQ(registry.payoutCoins, 15000000);
  EXPECT_EQ(registry.GameScene, "GameScene");
  // Three empty slots, one for each opponent at a table of four, exist before anyone joins.
  EXPECT_EQ(registry.opponentsIDs, std::vector<std::string>(3));
  EXPECT_EQ(registry.opponentsNames, std::vector<std::string>(3));
  EXPECT_EQ(registry.opponentsAvatars.size(), 3u);
  EXPECT_TRUE(registry.botDiceValues.empty());
  EXPECT_TRUE(registry.botDelays.empty());
  EXPECT_FALSE(registry.myPlayerData.hasData());
  // Later calls return the same object, so a reference taken once keeps showing the current state.
  EXPECT_EQ(&GameManager::Instance(), &registry);
}

TEST_F(Device, ResetAllDataClearsTheRoomAndKeepsTheChoicesAndProfile) {
  GameManager& registry = GameManager::Instance();
  registry.type = MyGameType::FourPlayer;
  registry.mode = MyGameMode::Master;
  registry.payoutCoins = 800;
  registry.requiredPlayers = 4;
  registry.myPlayerData = MyPlayerData::fromUserData({{"Coins", "70"}}, false);
  // The room fields first move away from their initial values, so one that the reset misses would
  // show.
  registry.opponentsIDs = {"a", "b", "c"};
  registry.readyPlayersCount = 4;
  registry.gameSceneStarted = registry.offlineMode = registry.stopTimer = registry.opponentDisconnected = true;
  registry.opponentActive = false;
  registry.currentPlayersCount = 4;
  registry.botDiceValues = {1, 2};

  registry.resetAllData();
  EXPECT_EQ(registry.type, MyGameType::FourPlayer);
  EXPECT_EQ(registry.mode, MyGameMode::Master);
  EXPECT_EQ(registry.payoutCoins, 800);
  EXPECT_EQ(registry.myPlayerData.GetCoins(), 70);
  // The dice values for computer seats survive the reset, so a new match would still find them
  // unless they are replaced.
  EXPECT_EQ(registry.botDiceValues, (std::vector<int>{1, 2}));
  // The reset restores three empty texts, not an empty list, so access by seat index stays in
  // range.
  EXPECT_EQ(registry.opponentsIDs, std::vector<std::string>(3));
  EXPECT_EQ(registry.readyPlayersCount, 1);
  EXPECT_EQ(registry.currentPlayersCount, 0);
  EXPECT_FALSE(registry.gameSceneStarted || registry.offlineMode || registry.stopTimer || registry.opponentDisconnected);
  EXPECT_TRUE(registry.opponentActive);
}

TEST(Registries, EveryWorldHasItsOwn) {
  World a, b;
  // Neither world is made current here, so each is passed in. Writing 50 in the first leaves the
  // second at its initial value.
  GameManager::Instance(a).payoutCoins = 50;
  EXPECT_EQ(GameManager::Instance(b).payoutCoins, 15000000);
}

TEST_F(Device, ComputerSeatsAreRecognisedCaseSensitivelyAndGetStatisticsInRange) {
  // The figures are held to ranges, not fixed values, so many seats are tried.
  for (int round = 0; round < 50; ++round) {
    auto bot = PlayerObject::create("Bot", "x_BOT2", {});
    ASSERT_TRUE(bot->isBot);
    const MyPlayerData& d = bot->data;
    EXPECT_GE(d.GetPlayedGamesCount(), 500);
    EXPECT_LE(d.GetPlayedGamesCount(), 999);
    EXPECT_GE(d.GetTwoPlayerWins(), 1);
    EXPECT_LE(d.GetFourPlayerWins(), 249);
    // Earnings are whole hundreds: the bounds fit 100 times a number from 10000 to 49999.
    EXPECT_EQ(d.GetTotalEarnings() % 100, 0);
    EXPECT_GE(d.GetTotalEarnings(), 1000000);
    EXPECT_LE(d.GetTotalEarnings(), 4999900);
    EXPECT_GE(d.GetCoins(), 100);
    EXPECT_LE(d.GetCoins(), 999900);
  }
  EXPECT_TRUE(backend->requests.empty());  // computer seats ask the backend nothing

  // The id decides, and its case counts: "x_BOT2" is a computer seat, while "ann_bot" is a person
  // whose request goes out during create, before a frame runs.
  auto human = PlayerObject::create("Ann", "ann_bot", {});
  EXPECT_FALSE(human->isBot);
  ASSERT_EQ(backend->requests.size(), 1u);
  EXPECT_EQ(backend->requests[0].accountId, "ann_bot");
  EXPECT_TRUE(world.log().has("Get player data request: ann_bot"));
}

TEST_F(Device, AHumanSeatGetsItsRecordOrStaysEmptyWhenTheFetchFails) {
  backend->accounts["ann"] = {{"Coins", "1234"}, {"GamesPlayed", "9"}};
  auto ann = PlayerObject::create("Ann", "ann", {});
  auto ghost = PlayerObject::create("Ghost", "ghost", {});
  world.frame(0.1);
  EXPECT_EQ(ann->data.GetCoins(), 1234);
  // A failed fetch leaves the record without a map, hence 0 coins and -1 games.
  EXPECT_EQ(ghost->data.GetCoins(), 0);
  EXPECT_EQ(ghost->data.GetPlayedGamesCount(), -1);
  EXPECT_TRUE(world.log().has("Data updated error User not found"));
  // A reply for a seat that no longer exists is dropped.
  auto gone = PlayerObject::create("Gone", "ann", {});
  // The seat goes while its reply is still pending, so the reply must notice that before it writes
  // the record.
  gone.reset();
  world.frame(0.1);
}

TEST_F(Device, OnlyTheFirstKeepAliveHolderLives) {
  GameObject& first = world.createObject("holder");
  first.AddComponent<DDOL>();
  GameObject& second = world.createObject("holder");
  second.AddComponent<DDOL>();
  // The second object is removed during the frame, which would leave its reference dangling. A
  // handle can still be asked whether its object lives.
  ObjectHandle firstHandle = first.handle(), secondHandle = second.handle();
  world.frame(0.1);
  ASSERT_TRUE(firstHandle);
  EXPECT_TRUE(firstHandle->keptAcrossLoads());
  EXPECT_FALSE(secondHandle);
}

TEST_F(Device, TheBackgroundMusicLoopsFromCreation) {
  {
    // The clip is set inside the scope and the journal is read with no frame run, so playing
    // starts as the scope closes. Started any earlier, it would have no clip.
    World::BuildScope build(world);
    world.createObject("music").AddComponent<SoundManager>().backgroundClip = {"theme", 30.0, 220.0f};
  }
  const auto& journal = world.single<AudioJournal>();
  ASSERT_EQ(journal.played.size(), 1u);
  EXPECT_EQ(journal.played[0].clip, "theme");
  EXPECT_TRUE(journal.played[0].loop);
}

}  // namespace
}  // namespace quorvana
