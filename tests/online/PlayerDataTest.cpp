// The local player's record writes: in order and one at a time, retried before a reload; the
// values only the server writes (coins, counters, packs) never leave the device nor change its
// copy, and a balance the wallet reported is only shown.
#include <gtest/gtest.h>

#include "online/OnlineDevice.h"
#include "online/OnlineManager.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana::testing {
namespace {

// A device whose account is logged in and whose record holds `record` (empty: not loaded).
struct LoggedInDevice {
  // The members build on each other in this order: the device needs the accounts, and the driver
  // needs the device's world.
  std::shared_ptr<FakeAccounts> accounts = std::make_shared<FakeAccounts>();
  OnlineDevice device{"phone", accounts};
  HeadlessDriver driver{*device.world, 0.05};
  std::string account = accounts->newAccount();

  // Skips the login scene: the record goes straight into the account, and backend and sync are
  // told the same account. With loaded false the account holds the record while the local copy
  // stays unfilled.
  explicit LoggedInDevice(const UserData& record, bool loaded = true) {
    accounts->data[account] = record;
    device.backend->useAccount(account);
    WorldScope scope(*device.world);
    PlayerDataSync::of(*device.world).setAccount(account);
    if (loaded) mine() = MyPlayerData::fromUserData(record, false);
  }
  MyPlayerData& mine() { return GameManager::Instance(*device.world).myPlayerData; }
  PlayerDataSync& sync() { return PlayerDataSync::of(*device.world); }
  void write(const UserData& changes) {
    WorldScope scope(*device.world);
    mine().UpdateUserData(changes);
  }
  bool settle() { return driver.runUntil([&] { return sync().idle(); }, 120.0); }
  const UserData& stored() { return accounts->data[account]; }
};

UserData loadedRecord(int coins) {
  return {{"Coins", std::to_string(coins)}, {"GamesPlayed", "3"}, {"TotalEarnings", "0"}, {"TwoPlayerWins", "0"},
          {"FourPlayerWins", "0"},          {"Chats", ""},        {"Emoji", ""},          {"TitleFirstLogin", "1"}};
}

TEST(PlayerData, ValuesOnlyTheServerWritesNeverLeaveTheDeviceNorChangeItsCopy) {
  LoggedInDevice d(loadedRecord(5000));
  // What a match, a shop or a cheat would write: the coins, the counters, the packs, the
  // wheel's and the rewards' markers; a name in the same call still goes.
  d.write({{"Coins", "4500"}, {"GamesPlayed", "4"}, {"TotalEarnings", "900"}, {"TwoPlayerWins", "1"},
           {"FourPlayerWins", "1"}, {"TournamentPlayerWins", "1"}, {"Chats", ";'3'"}, {"Emoji", ";'2'"},
           {"TitleFirstLogin", "1"}, {"FortuneWheelLastFreeTime", "0"}, {"VideoRewardsToday", "1 0"},
           {"RewardsTaken", "share"}, {"PlayerName", "Nia"}});
  ASSERT_TRUE(d.settle());
  const std::vector<std::string> oneNameWrite{"updateUserData"};
  EXPECT_EQ(d.device.backend->calls, oneNameWrite);
  EXPECT_EQ(d.stored().at("PlayerName"), "Nia");
  const UserData before = loadedRecord(5000);
  for (const auto& [key, value] : before) {
    EXPECT_EQ(d.stored().at(key), value) << key;
    EXPECT_EQ(d.mine().data->at(key).Value, value) << key << ": the device shows the server's figure";
  }
  EXPECT_TRUE(d.device.logHas("Data update refused: only the server writes Coins"));
  // A call of nothing but server values sends nothing at all.
  d.device.backend->calls.clear();
  d.write({{"Coins", "999999"}});
  ASSERT_TRUE(d.settle());
  EXPECT_TRUE(d.device.backend->calls.empty());
}

TEST(PlayerData, WritesGoOutInOrderAndAFailedOneIsSentAgainBeforeAReload) {
  LoggedInDevice d(loadedRecord(5000));
  d.device.backend->failNext("updateUserData", 1, true);
  d.write({{"PlayerName", "First"}});
  d.write({{"PlayerName", "Second"}});
  bool reloaded = false;
  {
    WorldScope scope(*d.device.world);
    // The callback is registered behind two waiting writes, so it must not run inside this call
    // but wait for both.
    d.sync().whenIdle([&] { reloaded = true; });
  }
  EXPECT_FALSE(reloaded);
  d.driver.step();
  const std::vector<std::string> oneAtATime{"updateUserData"};
  EXPECT_EQ(d.device.backend->calls, oneAtATime);
  ASSERT_TRUE(d.settle());
  EXPECT_TRUE(reloaded);
  // Three calls for two writes: First fails, First goes again, then Second. Were Second sent ahead
  // of the repeat, First would end up as the stored name.
  const std::vector<std::string> inOrder{"updateUserData", "updateUserData", "updateUserData"};
  EXPECT_EQ(d.device.backend->calls, inOrder);
  EXPECT_EQ(d.stored().at("PlayerName"), "Second");
}

TEST(PlayerData, AWalletBalanceIsShownOnTheDeviceAndNotWrittenToTheBackend) {
  LoggedInDevice d(loadedRecord(1000));
  GameObject& holder = d.device.world->createObject(OnlineManager::kObjectName);
  auto& online = holder.AddComponent<OnlineManager>();
  {
    WorldScope scope(*d.device.world);
    online.SetCoinRequest(42);
  }
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.mine().GetCoins(), 42);
  EXPECT_EQ(d.stored().at("Coins"), "1000") << "the backend's coins are the server's";
  EXPECT_TRUE(d.device.backend->calls.empty());
}

TEST(PlayerData, WritesOfAPreviousAccountNeverReachTheNext) {
  LoggedInDevice d(loadedRecord(5000));
  // Five failures keep the old account's write unfinished when the account changes after half a
  // second.
  d.device.backend->failNext("updateUserData", 5, true);
  d.write({{"PlayerName", "Old"}});
  d.driver.run(0.5);
  const std::string next = d.accounts->newAccount();
  d.device.backend->useAccount(next);
  {
    WorldScope scope(*d.device.world);
    d.sync().setAccount(next);
  }
  ASSERT_TRUE(d.settle());
  // The queue may be idle right after the switch, so 40 more seconds give a late retry the chance
  // to show up.
  d.driver.run(40.0);
  EXPECT_EQ(d.accounts->data[next].count("PlayerName"), 0u);
}

}  // namespace
}  // namespace quorvana::testing
