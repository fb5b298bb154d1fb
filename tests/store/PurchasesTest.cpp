// Coin packs, the rewarded video and pack ownership against a real quorvana-server on a
// loopback port: each device is a headless world with the network backend, our purchase
// service (its ledger in a file, as the store keeps it on the phone) and the store's components.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "match/ChatWindowController.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/LiveServer.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/StandInAdNetwork.h"
#include "platform/services/StandInPurchases.h"
#include "platform/services/StoreStandIns.h"
#include "scenes/game/GameScene.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"
#include "store/ChatShopController.h"
#include "store/EmojiShopController.h"
#include "store/IAPController.h"
#include "store/RewardedVideoController.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

// The process id in the name keeps two test runs on one machine apart. The path is worked out at
// the first call and then shared by every Device of the process, so a later Device finds the files
// an earlier one left. create_directories accepts a folder that exists, so repeated calls are
// harmless.
fs::path testFolder() {
  static const fs::path folder = fs::temp_directory_path() / ("quorvana-store-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

// One start of the game on a device: logs in as `customId`, loads the record (writing the
// initial one for a new account) and starts the purchase controller.
struct Device {
  // Declaration order matters here: driver and backend are built from world and loop, so those two
  // must come first. Members are destroyed in reverse order, which lets the backend pointer go
  // before the loop and world it was given.
  NetLoop loop;
  World world;
  HeadlessDriver driver{world, 0.02};
  std::shared_ptr<NetBackend> backend = std::make_shared<NetBackend>(loop, world, testing::LiveServer::get().url());
  std::shared_ptr<StandInPurchases> purchases;
  std::string accountId;

  Device(const std::string& customId, bool loadRecord = true) {
    WorldScope scope(world);
    services(world).backend = backend;
    const fs::path profile = testFolder() / customId;
    fs::create_directories(profile);
    installStoreStandIns(world, profile);
    purchases = std::dynamic_pointer_cast<StandInPurchases>(services(world).purchases);
    login(customId);
    if (loadRecord) this->loadRecord();
    world.createObject("IAPController").AddComponent<IAPController>();
    driver.step();
  }
  // Logs in (the server gives a new account its first record).
  void login(const std::string& customId) {
    bool done = false;
    backend->loginWithCustomId(customId, true, [&](BackendResult r, LoginResult login) {
      EXPECT_TRUE(r.ok) << r.error;
      accountId = login.accountId;
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    PlayerDataSync::of(world).setAccount(accountId);
  }
  void loadRecord() {
    bool done = false;
    backend->getUserData(accountId, [&](BackendResult r, std::optional<UserData> data) {
      ASSERT_TRUE(r.ok && data) << r.error;
      GameManager::Instance(world).myPlayerData = MyPlayerData::fromUserData(*data, true);
      done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
  }
  // Steps in real time until `condition` holds (at most 10 s).
  bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      driver.step();
    }
    return condition();
  }
  // The coins the server holds.
  int serverCoins() {
    std::optional<int> coins;
    backend->getUserData(accountId, [&](BackendResult r, std::optional<UserData> data) {
      if (r.ok && data) coins = std::stoi((*data)[MyPlayerData::CoinsKey]);
    });
    EXPECT_TRUE(waitFor([&] { return coins.has_value(); }));
    return coins.value_or(-1);
  }
  int localCoins() { return GameManager::Instance(world).myPlayerData.GetCoins(); }
  IAPController& iap() { return *IAPController::registered(world); }
  bool settled() { return iap().unfinished() == 0 && purchases->ledger().size() == 0 && PlayerDataSync::of(world).idle(); }
  void buy(int entry) {
    WorldScope scope(world);
    iap().OnPurchaseClicked(entry);
  }
};

class Purchases : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so a server that did not start
  // gives one clear message instead of a row of timeouts.
  void SetUp() override { ASSERT_GT(testing::LiveServer::get().port(), 0) << "quorvana-server did not start"; }
  // Adds the process id, for example "twice-4711", so a run does not meet accounts or profile
  // folders that another run made under the same name.
  std::string id(const char* name) { return std::string(name) + "-" + std::to_string(::getpid()); }
};

TEST_F(Purchases, APurchaseDeliveredTwiceGrantsOnce) {
  Device device(id("twice"));
  ASSERT_TRUE(device.waitFor([&] { return device.purchases->initialized(); }));
  EXPECT_EQ(device.iap().priceText(4), "$9.99");
  // Both deliveries carry one purchase, so the total must rise by 75000 once, to 80000, and not to
  // 155000.
  device.purchases->setDeliveries(2);
  device.purchases->setAnswer(StandInPurchases::Answer::Approve);
  device.buy(4);
  ASSERT_TRUE(device.waitFor([&] { return device.world.log().hasPrefix("IAP coins granted") && device.settled(); }));
  EXPECT_EQ(device.localCoins(), 5000 + 75000);
  EXPECT_EQ(device.serverCoins(), 5000 + 75000);
  // The store hands the finished purchase over once more (the listener called by anyone):
  // the server knows its transaction and grants nothing.
  const auto before = device.world.log().lines().size();
  // Filled with a new receipt taken straight from the backend, without the store service and its
  // ledger. It has not been redeemed yet, so the first of the three deliveries below pays 5000 and
  // the other two must pay nothing.
  Purchase again;
  {
    bool done = false;
    device.backend->storePurchase("pool_5000_coins", [&](BackendResult r, StoreReceipt receipt) {
      ASSERT_TRUE(r.ok);
      again = {receipt.productId, receipt.transactionId, receipt.receipt};
      done = true;
    });
    ASSERT_TRUE(device.waitFor([&] { return done; }));
  }
  for (int delivery = 0; delivery < 3; ++delivery) {
    WorldScope scope(device.world);
    // The call returns Pending because the server's answer comes later. Waiting for unfinished to
    // reach 0 before the next round makes each delivery a separate redemption, rather than one
    // that overlaps the last.
    EXPECT_EQ(device.iap().ProcessPurchase(again), PurchaseProcessingResult::Pending);
    ASSERT_TRUE(device.waitFor([&] { return device.iap().unfinished() == 0; }));
  }
  EXPECT_EQ(device.serverCoins(), 80000 + 5000);
  EXPECT_EQ(device.localCoins(), 80000 + 5000);
  EXPECT_GT(device.world.log().lines().size(), before);
  EXPECT_TRUE(device.world.log().has("IAP purchase was granted before: pool_5000_coins"));
}

TEST_F(Purchases, APurchaseInterruptedBeforeTheBackendAnsweredIsCompletedAtTheNextStart) {
  const std::string player = id("interrupted");
  {
    Device first(player);
    ASSERT_TRUE(first.waitFor([&] { return first.purchases->initialized(); }));
    first.purchases->setAnswer(StandInPurchases::Answer::Approve);
    // The wait ends as soon as the controller holds the purchase, and closing the block then
    // destroys the whole Device. What carries over to the next start is the ledger in the profile
    // folder and the account on the server.
    first.buy(2);
    // Paid and handed over; the game stops before the server's answer is processed.
    ASSERT_TRUE(first.waitFor([&] { return first.iap().unfinished() == 1; }));
    EXPECT_EQ(first.purchases->ledger().size(), 1u);
  }
  {
    // Started again, the record not yet loaded: the purchase waits for it.
    Device second(player, false);
    // This device never calls buy, so an unfinished purchase here can only have come from the
    // ledger of the first one.
    ASSERT_TRUE(second.waitFor([&] { return second.iap().unfinished() == 1; }));
    // Gives a completion that does not wait for the record time to happen. The ledger must still
    // hold its entry afterwards.
    second.driver.run(0.5);
    EXPECT_EQ(second.purchases->ledger().size(), 1u);
    second.loadRecord();
    ASSERT_TRUE(second.waitFor([&] { return second.settled(); }));
    EXPECT_EQ(second.serverCoins(), 5000 + 10000);
  }
  Device third(player);
  third.driver.run(0.5);
  EXPECT_EQ(third.serverCoins(), 5000 + 10000);  // nothing comes back once completed
  EXPECT_EQ(third.localCoins(), 5000 + 10000);
}

TEST_F(Purchases, APurchaseWaitingWhenAnotherPlayerLogsInStaysWithItsBuyer) {
  const std::string ann = id("buyer");
  Device device(ann, false);
  // Kept aside because the next login overwrites accountId. The end of the test compares against
  // it to prove that the buyer's own account was paid.
  const std::string annAccount = device.accountId;
  ASSERT_TRUE(device.waitFor([&] { return device.purchases->initialized(); }));
  device.purchases->setAnswer(StandInPurchases::Answer::Approve);
  device.buy(1);
  ASSERT_TRUE(device.waitFor([&] { return device.iap().unfinished() == 1; }));
  // The user changes within the same world, so the controller and the ledger still hold the first
  // player's purchase while another account is active.
  device.login(id("other"));  // switch user before the buyer's record was loaded
  device.loadRecord();
  device.driver.run(0.5);
  EXPECT_EQ(device.serverCoins(), 5000);  // the other player got nothing
  // The entry has to stay in the ledger. If it were finished under the other account, the buyer
  // would have paid and could never be credited.
  EXPECT_EQ(device.purchases->ledger().size(), 1u);
  device.login(ann);
  device.loadRecord();
  ASSERT_TRUE(device.waitFor([&] { return device.settled(); }));
  EXPECT_EQ(device.accountId, annAccount);
  EXPECT_EQ(device.serverCoins(), 5000 + 5000);
}

TEST_F(Purchases, AForgedReceiptOrARefusedDialogGrantsNothing) {
  Device device(id("forged"));
  ASSERT_TRUE(device.waitFor([&] { return device.purchases->initialized(); }));
  {
    WorldScope scope(device.world);
    device.iap().ProcessPurchase({"pool_200000_coins", "made-up", "cG9vbA.Zm9yZ2Vk"});
    device.iap().ProcessPurchase({"pool_unknown", "other", "x"});
  }
  ASSERT_TRUE(device.waitFor([&] { return device.iap().unfinished() == 0; }));
  EXPECT_TRUE(device.world.log().hasPrefix("IAP receipt refused: "));
  EXPECT_TRUE(device.world.log().hasPrefix("IAP unknown product pool_unknown"));
  EXPECT_EQ(device.iap().notice, "The server refused the store's receipt: no coins were added.");
  device.purchases->setAnswer(StandInPurchases::Answer::Ask);
  device.buy(5);
  ASSERT_TRUE(device.purchases->dialogProduct().has_value());
  device.purchases->refuse();
  ASSERT_TRUE(device.waitFor([&] { return device.world.log().has("IAP purchase FAILED!! UserCancelled"); }));
  EXPECT_EQ(device.iap().notice, "Purchase cancelled: nothing was paid.");  // the shop shows it
  device.buy(9);  // no such entry
  device.driver.run(0.5);
  EXPECT_EQ(device.serverCoins(), 5000);
  EXPECT_EQ(device.localCoins(), 5000);
}

TEST_F(Purchases, ARewardedVideoGrantsOnceAndOnlyWhenWatchedToItsEnd) {
  Device device(id("video"));
  // Only the games network has videos on this device.
  auto& networks = services(device.world).adNetworks;
  networks.erase("audience");
  networks.erase("publisher");
  auto network = std::dynamic_pointer_cast<StandInAdNetwork>(networks["games"]);
  ASSERT_TRUE(network);
  network->setVideoSeconds(15);
  auto& video = device.world.createObject("RewardedVideo").AddComponent<RewardedVideoController>();
  ASSERT_TRUE(device.waitFor([&] { return video.videoReady(); }));
  {
    WorldScope scope(device.world);
    ASSERT_TRUE(video.ShowVideo());
  }
  device.driver.run(5);
  network->close();  // closed early: no reward
  ASSERT_TRUE(device.waitFor([&] { return video.videoReady(); }));
  {
    WorldScope scope(device.world);
    ASSERT_TRUE(video.ShowVideo());
  }
  device.driver.run(15.5);
  network->close();
  network->close();
  ASSERT_TRUE(device.waitFor([&] { return device.world.log().hasPrefix("Video reward granted"); }));
  device.driver.run(0.5);
  EXPECT_EQ(network->shown().size(), 2u);
  EXPECT_EQ(device.serverCoins(), 5000 + StaticStrings::rewardForVideoAd);
  EXPECT_EQ(device.localCoins(), 5000 + StaticStrings::rewardForVideoAd);
  // The same showing reported again, from another start of the game, pays nothing either.
  std::optional<BackendResult> repeat;
  device.backend->claimReward("video", network->shown()[1].impressionId, [&](BackendResult r, CoinChange) { repeat = r; });
  ASSERT_TRUE(device.waitFor([&] { return repeat.has_value(); }));
  EXPECT_FALSE(repeat->ok);
  EXPECT_EQ(repeat->code, "reward_used");
  EXPECT_EQ(device.serverCoins(), 5000 + StaticStrings::rewardForVideoAd);
}

TEST_F(Purchases, PackOwnershipSurvivesARestartAndShowsInTheMatchChatWindow) {
  const std::string player = id("packs");
  {
    Device device(player);
    ASSERT_TRUE(device.waitFor([&] { return device.purchases->initialized(); }));
    device.purchases->setAnswer(StandInPurchases::Answer::Approve);
    device.buy(3);  // 25 000 coins, enough for both packs
    ASSERT_TRUE(device.waitFor([&] { return device.world.log().hasPrefix("IAP coins granted") && device.settled(); }));
    WorldScope scope(device.world);
    GameObject& entry = device.world.createObject("ChatEntry");
    // This entry has no texts or buttons attached, so fillData and buyChat must cope with unset
    // references.
    auto& chat = entry.AddComponent<ChatShopController>();
    chat.fillData(2);
    chat.buyChat();
    device.iap().OnPurchaseClicked(1);  // another pack, granted while the shop's charges are in the queue
    // Chat pack 2 is already owned at this point. The expected total below takes its price off
    // once.
    chat.buyChat();
    auto& emoji = device.world.createObject("EmojiEntry").AddComponent<EmojiShopController>();
    emoji.fillData(2);
    emoji.buyEmoji();
    // Counts log lines because one "IAP coins granted" is there already from entry 3. Looking for
    // the prefix alone would be satisfied before the second pack had been paid.
    const auto grants = [&] {
      const auto& lines = device.world.log().lines();
      return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("IAP coins granted"); });
    };
    ASSERT_TRUE(device.waitFor([&] { return grants() == 2 && device.settled(); }));
    EXPECT_EQ(device.localCoins(), device.serverCoins());
  }
  Device restarted(player);
  WorldScope scope(restarted.world);
  const MyPlayerData& mine = GameManager::Instance(restarted.world).myPlayerData;
  EXPECT_EQ(mine.GetChats(), ";'2'");
  EXPECT_EQ(mine.GetEmoji(), ";'2'");
  // Start coins, both coin packs (25000 and 5000), less one chat price and one emoji price. A lost
  // charge, a double charge or a grant overwritten by a queued write would each change this sum.
  EXPECT_EQ(restarted.serverCoins(), 5000 + 25000 + 5000 - StaticStrings::chatPrices[2] - StaticStrings::emojisPrices[2]);
  buildGameScene(restarted.world);
  auto* window = restarted.world.findComponent<ChatWindowController>();
  ASSERT_NE(window, nullptr);
  // The free phrases and chat pack 2; the free emoji pack and paid pack 2 (pack 3 of the pictures).
  EXPECT_EQ(window->gridView->childCount(), StaticStrings::chatMessages.size() + 6);
  // The free phrases fill positions 0 to size - 1, so the first phrase of the bought pack sits at
  // index size.
  EXPECT_EQ(window->gridView->child(StaticStrings::chatMessages.size())->child(0)->GetComponent<Text>()->text,
            StaticStrings::chatMessagesExtended[2][0]);
  EXPECT_EQ(window->horizontalEmojiView->childCount(), static_cast<std::size_t>(2 * window->emojiPerPack));
}

}  // namespace
}  // namespace quorvana
