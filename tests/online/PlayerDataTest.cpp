// The local player's record writes: in order and one at a time, retried before a reload, coins
// sent as changes whose answered balance replaces the local value, values computed from a
// half-loaded record refused, and the coin and pack operations of the online manager.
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

// The stake of 500 and the prize of 900 must go out as differences: 5000 - 500 + 900, and 100 from
// the other device, gives 5500. Sending the local totals 4500 and 5400 instead would wipe out the
// other device's 100.
TEST(PlayerData, APrizeAndAStakeInFlightTogetherKeepBothAndASecondDevicesChange) {
  LoggedInDevice d(loadedRecord(5000));
  d.device.backend->delay("addCoins", 1.0);
  d.device.backend->delay("updateUserData", 1.0);
  // The match takes the stake, then pays the prize while the stake is still on its way.
  d.write({{"Coins", std::to_string(d.mine().GetCoins() - 500)}, {"GamesPlayed", "4"}});
  d.write({{"Coins", std::to_string(d.mine().GetCoins() + 900)}, {"TotalEarnings", "900"}});
  EXPECT_EQ(d.mine().GetCoins(), 5400);
  // Half of the one-second delay, so neither answer is back when the other device's coins are
  // added.
  d.driver.run(0.5);
  // Meanwhile the account's other device wins 100 coins.
  d.accounts->data[d.account]["Coins"] = std::to_string(std::stoi(d.stored().at("Coins")) + 100);
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.stored().at("Coins"), "5500");
  EXPECT_EQ(d.mine().GetCoins(), 5500) << "the answered balance replaces the local value";
  EXPECT_EQ(d.stored().at("GamesPlayed"), "4");
  EXPECT_EQ(d.stored().at("TotalEarnings"), "900");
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

TEST(PlayerData, AValueComputedFromAHalfLoadedRecordIsRefused) {
  // Refusal works key by key: Coins and GamesPlayed are dropped, while PlayerName from the same
  // call is written.
  LoggedInDevice d(loadedRecord(5000), /*loaded=*/false);
  // A stake taken before the record loaded would read 0 coins.
  d.write({{"Coins", "-500"}, {"GamesPlayed", "1"}, {"PlayerName", "Nia"}});
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(d.stored().at("Coins"), "5000");
  EXPECT_EQ(d.stored().at("GamesPlayed"), "3");
  EXPECT_EQ(d.stored().at("PlayerName"), "Nia") << "a value not computed from the record still goes";
  EXPECT_TRUE(d.device.logHas("Data update refused: the record has not loaded Coins"));
}

TEST(PlayerData, CoinAndPackOperations) {
  struct Case {
    const char* name;
    int coins;
    std::function<void(OnlineManager&)> act;
    const char* key;
    const char* stored;
  };
  // Coins is a signed number here: 150 - 200 gives -50 without a stop at zero. The two additions
  // run back to back with no frame between them, so the second must not start from 1000 again. A
  // wallet balance replaces the value, and a pack id is appended with its semicolon even to an
  // empty list.
  const Case cases[] = {
      {"adding below zero", 150, [](OnlineManager& m) { m.addCoinsRequest(-200); }, "Coins", "-50"},
      {"two quick additions", 1000, [](OnlineManager& m) { m.addCoinsRequest(100), m.addCoinsRequest(100); }, "Coins", "1200"},
      {"a withdrawal", 1000, [](OnlineManager& m) { m.withdrawCoin(300); }, "Coins", "700"},
      {"a wallet balance", 1000, [](OnlineManager& m) { m.SetCoinRequest(42); }, "Coins", "42"},
      {"an emoji pack", 0, [](OnlineManager& m) { m.UpdateBoughtEmojis(2); }, "Emoji", ";'2'"},
      {"a chat pack", 0, [](OnlineManager& m) { m.updateBoughtChats(3); }, "Chats", ";'3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInDevice d(loadedRecord(c.coins));
    GameObject& holder = d.device.world->createObject(OnlineManager::kObjectName);
    auto& online = holder.AddComponent<OnlineManager>();
    {
      WorldScope scope(*d.device.world);
      c.act(online);
    }
    ASSERT_TRUE(d.settle());
    EXPECT_EQ(d.stored().at(c.key), c.stored);
    EXPECT_EQ(d.mine().data->at(c.key).Value, c.stored);
  }
}

// A backend with versioned values where another device of the account wins the race for the
// next `rivalWins` conditional writes: each time it adds one game first.
class ContendedBackend : public FakeBackend {
 public:
  ContendedBackend(World& world, std::shared_ptr<FakeAccounts> accounts) : FakeBackend(world, std::move(accounts)), world_(world) {}
  int rivalWins = 0;

  // Keys the record lacks are left out of the answer, which arrives through post and not inside
  // the call.
  void getOwnDataVersions(const std::vector<std::string>& keys, std::function<void(BackendResult, VersionedData)> done) override {
    world_.post([this, keys, done] {
      VersionedData data;
      for (const auto& key : keys)
        if (auto it = stored().find(key); it != stored().end()) data[key] = {it->second, version(key)};
      done({true}, data);
    });
  }
  // A compare-and-set. With GamesPlayed 3 at version 1, a rival win makes it 4 at version 2, and a
  // caller expecting 1 is refused. The expected versions are all checked before the first value is
  // written, so a refusal leaves none of the caller's changes behind. Expected keys must hold
  // numbers while rivals win, since the rival adds one with stoll.
  void updateUserDataIf(const UserData& changes, const ExpectedVersions& expected, std::function<void(BackendResult)> done) override {
    world_.post([this, changes, expected, done] {
      if (rivalWins > 0) {
        --rivalWins;
        for (const auto& [key, seen] : expected) {
          stored()[key] = std::to_string(std::stoll(stored()[key]) + 1);
          ++version(key);
        }
      }
      for (const auto& [key, seen] : expected)
        if (version(key) != seen) return done({false, "changed meanwhile", "version_conflict"});
      for (const auto& [key, value] : changes) {
        stored()[key] = value;
        ++version(key);
      }
      done({true});
    });
  }

 private:
  UserData& stored() { return accounts()->data[loggedInAccount()]; }
  long long& version(const std::string& key) {  // a stored key starts at version 1
    // A key new to the map reads 0 and becomes 1 here. The reference lets callers raise the kept
    // version in place.
    long long& v = versions_[key];
    if (v == 0) v = 1;
    return v;
  }
  World& world_;
  std::map<std::string, long long> versions_;
};

TEST(PlayerData, AChangeThatKeepsLosingTheRaceToAnotherDeviceIsKeptUntilItIsWritten) {
  LoggedInDevice d(loadedRecord(5000));
  auto contended = std::make_shared<ContendedBackend>(*d.device.world, d.accounts);
  contended->useAccount(d.account);
  // 150 lost rounds and one that gets through: a refusal needs a fresh read and a new sum, giving
  // 3 + 150 + 1 = 154. Forcing through the first computed 4 would lose the rival's games.
  contended->rivalWins = 150;
  services(*d.device.world).backend = contended;
  d.write({{"GamesPlayed", "4"}});
  ASSERT_TRUE(d.settle());
  EXPECT_EQ(contended->rivalWins, 0);
  EXPECT_EQ(d.stored().at("GamesPlayed"), "154") << "the other device's 150 games and this one's";
  EXPECT_EQ(d.mine().GetPlayedGamesCount(), 154);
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
