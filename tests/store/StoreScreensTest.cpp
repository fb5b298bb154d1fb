// The store's drawn screens on the built menu of a headless device, tapped where their buttons
// are drawn: a wheel spin paid into the coin counters, a chat pack bought and then "Owned", a
// coin pack paid through the drawn payment dialog, and the menu's rewarded video.
#include <gtest/gtest.h>

#include <set>

#include "menus/InitMenuScript.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/StandInAdNetwork.h"
#include "platform/services/StoreStandIns.h"
#include "platform/ui/Layout.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/BuyItemControl.h"
#include "store/ChatShopController.h"
#include "store/FortuneWheelManager.h"
#include "store/IAPController.h"

namespace quorvana {
namespace {

// The backend's once-only coin grant, as the server keeps it: one per transaction id.
struct GrantingBackend : RecordingBackend {
  // The server's balance is separate from the player record. StoreDevice starts both at the same
  // value, so the full balances answered here agree with what the screens show.
  GrantingBackend(World& world, int startCoins) : RecordingBackend(world, "me"), coins(startCoins) {}
  void addCoinsOnce(int amount, const std::string& transactionId, std::function<void(BackendResult, CoinChange)> done) override {
    // insert() reports whether the id is new. From 1000 coins, a first grant of 5000 for "pack-1"
    // answers 6000 and applied; a repeat answers 6000 again, still ok but not applied. The
    // callback runs before this method returns.
    const bool applied = granted.insert(transactionId).second;
    if (applied) coins += amount;
    BackendResult ok;
    ok.ok = true;
    if (done) done(ok, CoinChange{coins, applied});
  }
  // The payment step signs "receipt:<product>:<n>"; redeeming pays the pack's coins once.
  void storePurchase(const std::string& productId, std::function<void(BackendResult, StoreReceipt)> done) override {
    // The counter makes each sale's receipt unique, so buying the same pack twice can pay twice,
    // while redeeming one receipt twice pays once.
    const std::string n = std::to_string(++sold);
    BackendResult ok;
    ok.ok = true;
    if (done) done(ok, StoreReceipt{productId, "t" + n, "receipt:" + productId + ":" + n});
  }
  void redeemReceipt(const std::string& receipt, std::function<void(BackendResult, CoinChange)> done) override {
    int amount = 0;
    // The colon after the product id belongs to the match, so an id that merely begins like
    // another is not taken for it. A receipt that fits no pack leaves the amount at 0.
    for (const auto& pack : IAPController::kCoinPacks)
      if (receipt.rfind("receipt:" + std::string(pack.productId) + ":", 0) == 0) amount = pack.coins;
    // The whole receipt serves as the transaction id, which is what makes redeeming it repeatable
    // without a second payment.
    addCoinsOnce(amount, receipt, std::move(done));
  }
  // A video reward is paid once per view, as the server pays it against its signature.
  void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done) override {
    // The kind goes in front of the proof to form the grant's id, so a video's proof can't collide
    // with a receipt in the shared set. Other kinds are answered too, with 0 coins.
    addCoinsOnce(kind == "video" ? StaticStrings::rewardForVideoAd : 0, kind + ":" + proof, std::move(done));
  }
  // The server's draw: the first sector's prize, 300 a paid spin.
  void spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done) override {
    const int price = free ? 0 : 300;
    // Prize and price are booked in one step: a paid spin from 1000 leaves 1000 + 100 - 300 = 800.
    // The answer carries that final balance, although the wheel shows the prize only after it
    // stops.
    coins += 100 - price;
    BackendResult ok;
    ok.ok = true;
    done(ok, WheelSpin{0, 100, price, coins, 0});
  }
  // Must match the account that StoreDevice sets on PlayerDataSync.
  std::string loggedInAccount() const override { return "me"; }
  int coins;
  int sold = 0;
  // One set of ids covers coin packs, receipts and video rewards.
  std::set<std::string> granted;
};

// A whole device with the built menu. The world comes first because the members after it are made
// from it.
struct StoreDevice {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, 0.05};
  GameManager& gm = GameManager::Instance(world);

  std::map<std::string, std::shared_ptr<StandInAdNetwork>> networks;
  std::shared_ptr<FileNotifications> notes = std::make_shared<FileNotifications>();

  // Services, account and record are all in place before the menu scene loads, so the menu already
  // finds them when it is built. Ads and purchases are installed only for the tests that ask for
  // them.
  explicit StoreDevice(int coins, bool withAds = false, bool withPurchases = false) {
    services(world).backend = std::make_shared<GrantingBackend>(world, coins);
    services(world).notifications = notes;
    if (withPurchases) installStoreStandIns(world, {});
    PlayerDataSync::of(world).setAccount("me");
    for (const char* name : {"audience", "publisher", "games"}) {
      if (!withAds) break;
      // Kept by name in the map too, so a test can steer the very network the menu uses, for
      // example to shorten its video.
      networks[name] = std::make_shared<StandInAdNetwork>(world, name);
      services(world).adNetworks[name] = networks[name];
    }
    UserData record = MyPlayerData::InitialUserData(false);
    record[MyPlayerData::CoinsKey] = std::to_string(coins);
    gm.myPlayerData = MyPlayerData::fromUserData(record, true);
    registerMenuScene(world);
    world.loadSceneNow(kMenuSceneName);
    driver.step();
  }
  // Finds hidden objects as well, so shown() can answer false for a closed screen. A name that
  // doesn't exist throws and fails the test instead of passing as "not shown".
  GameObject& object(const std::string& name) {
    GameObject* found = world.findEvenInactive(name);
    if (!found) throw std::runtime_error("no object " + name);
    return *found;
  }
  std::string text(const std::string& name) { return object(name).GetComponent<Text>()->text; }
  bool shown(const std::string& name) { return object(name).activeInHierarchy(); }
  // A tap where the named object is drawn, delivered at the next frame.
  void tap(const std::string& name) { tap(object(name)); }
  // The tap goes to a position and not to the object, so whatever is drawn over the target
  // receives it. The second frame lets what the tap started take effect before the test looks.
  // Each tap therefore uses 0.1 seconds of game time.
  void tap(GameObject& target) {
    postTap(world, rectOf(target).center());
    driver.step();
    driver.step();
  }
  void run(double seconds) {
    // The 0.05 has to equal the driver's step: 2.0 seconds make 40 frames. The cast rounds down
    // and may drop a frame, so leave some slack around a deadline.
    for (int i = 0; i < static_cast<int>(seconds / 0.05); ++i) driver.step();
  }
};

TEST(WheelScreen, APaidSpinTurnsForFourSecondsAndPaysThePrizeIntoBothCounters) {
  StoreDevice device(1000);
  device.tap("WheelButton");
  ASSERT_TRUE(device.shown("FortuneWheelScreen"));
  EXPECT_EQ(device.text("CurrentCoinsText"), "1000");
  EXPECT_EQ(device.text("SectorValue3"), "1000");
  auto* wheel = device.world.findComponent<FortuneWheelManager>();
  EXPECT_FALSE(wheel->FreeTurnButton->gameObject().activeInHierarchy());  // a first-time player waits a full interval
  // Only the hours are compared, as the rest of the countdown moves with the clock.
  EXPECT_EQ(device.text("NextFreeTurnTimerText").substr(0, 3), "04:");

  device.tap("PaidTurnButton");
  ASSERT_TRUE(wheel->isSpinning());
  // 1000 - 300: the price leaves at once, while the prize is held back until the wheel stops.
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 700);
  EXPECT_FALSE(device.object("PaidTurnButton").GetComponent<Button>()->interactable);
  device.tap("CloseWheelButton");  // the screen stays until the prize has landed
  EXPECT_TRUE(device.shown("FortuneWheelScreen"));
  // The two taps since the spin began take 0.2 seconds, so this check falls at about 2.2 seconds,
  // in mid-spin, and the next one at about 4.7, past the four seconds of the turn.
  device.run(2.0);
  EXPECT_TRUE(wheel->isSpinning());
  device.run(2.5);
  ASSERT_FALSE(wheel->isSpinning());

  // The prize is read from the sector the wheel stopped on, which ties the coins paid to what the
  // player sees.
  const int prize = std::stoi(wheel->Sectors[static_cast<std::size_t>(wheel->finalSectorIndex())].RewardValue);
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 700 + prize);
  EXPECT_EQ(device.text("CurrentCoinsText"), std::to_string(700 + prize));
  // The sector the pointer shows is the one paid: its label sits at the top of the wheel.
  const Vec2 hub = device.object("Circle").anchoredPosition;
  const Vec2 label = device.object("SectorValue" + std::to_string(wheel->finalSectorIndex())).anchoredPosition;
  EXPECT_NEAR(label.x, hub.x, 1.0f);
  EXPECT_GT(label.y, hub.y);

  GameObject& screen = device.object("FortuneWheelScreen");
  device.tap("CloseWheelButton");
  EXPECT_FALSE(screen.activeInHierarchy());
  EXPECT_EQ(device.text("CoinsText"), UpdateCoinsFrameValue::format(700 + prize));
}

TEST(NotificationToast, TheWheelsCallIsScheduledAndAFiredNotificationIsShownOverTheMenu) {
  StoreDevice device(1000);
  device.tap("WheelButton");
  device.tap("CloseWheelButton");
  ASSERT_EQ(device.notes->pending().size(), 1u);  // the wheel's free spin, an interval away
  EXPECT_EQ(device.notes->pending()[0].id, FortuneWheelManager::kFreeTurnNotificationId);
  // The bound of three hours leaves room below the four-hour interval for the time the test itself
  // takes.
  EXPECT_GT(device.notes->pending()[0].when, Notifications::Clock::now() + std::chrono::hours(3));
  EXPECT_FALSE(device.shown("NotificationToast"));
  // A moment already past makes it due straight away. Its id differs from the wheel's, so
  // scheduling it does not replace the free-spin call.
  device.notes->schedule(7, Notifications::Clock::now() - std::chrono::seconds(1), "Quorvana", "Get your FREE fortune spin!");
  device.run(0.6);
  ASSERT_TRUE(device.shown("NotificationToast"));
  EXPECT_EQ(device.text("NotificationTitle"), "Quorvana");
  EXPECT_EQ(device.text("NotificationText"), "Get your FREE fortune spin!");
  EXPECT_TRUE(device.world.log().has("Notification: Quorvana: Get your FREE fortune spin!"));
  device.run(6.0);
  EXPECT_FALSE(device.shown("NotificationToast"));
}

TEST(WheelScreen, TheCounterShowsACoinPackBoughtWhileTheWheelIsOpen) {
  StoreDevice device(1000);
  device.tap("WheelButton");
  EXPECT_EQ(device.text("CurrentCoinsText"), "1000");
  // A coin pack the server books: the counter follows its answered balance.
  PlayerDataSync::of(device.world).addCoinsOnce(5000, "pack-1", "", nullptr);
  // The counter counts up to a new balance over several frames, so it needs a moment before it
  // reads 6000.
  device.run(1.0);
  EXPECT_EQ(device.text("CurrentCoinsText"), "6000");
}

TEST(ShopScreen, ABoughtChatPackCostsItsPriceOnceAndShowsOwnedAlsoAfterReopening) {
  StoreDevice device(6000);
  device.tap("ShopButton");
  ASSERT_TRUE(device.shown("ShopScreen"));
  EXPECT_TRUE(device.shown("COINSPage"));  // the store opens on its coin packs
  device.tap("CHATSTab");
  ASSERT_TRUE(device.shown("CHATSPage"));
  EXPECT_FALSE(device.shown("COINSPage"));
  GameObject& pack = device.object("ChatPack1");  // "Emoticons", 5 000
  EXPECT_EQ(pack.child(0)->GetComponent<Text>()->text, "Emoticons");
  auto* shop = pack.GetComponent<ChatShopController>();
  EXPECT_EQ(shop->buttonText->text, "BUY");

  device.tap(shop->button->gameObject());
  // 6000 - 5000 = 1000, which is also too little for the next pack at 10 000.
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000);
  EXPECT_EQ(shop->buttonText->text, "Owned");
  device.tap(shop->button->gameObject());  // an owned pack is never charged again
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000);

  device.tap(device.object("ChatPack2").GetComponent<ChatShopController>()->button->gameObject());  // 10 000: too dear
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000);
  EXPECT_TRUE(device.gm.dialog->activeInHierarchy());
  // Hidden by hand because the taps that follow go by screen position and have to reach the store.
  device.gm.dialog->SetActive(false);

  GameObject& screen = device.object("ShopScreen");
  device.tap("CloseShopButton");
  EXPECT_FALSE(screen.activeInHierarchy());
  device.tap("ShopButton");
  // The entry pointer from before the close is used again: closing hides the screen and keeps its
  // objects. Rebuilding the store on opening would leave this pointer dangling.
  EXPECT_EQ(shop->buttonText->text, "Owned");
  EXPECT_EQ(device.text("CoinsText"), "1 000");
}

TEST(AdOverlay, TheMenusVideoIsDrawnUntilClosedAndPaysItsCoinsOnlyWhenWatchedToTheEnd) {
  StoreDevice device(1000, true);
  auto& network = *device.networks["audience"];
  // Short enough for the run of 3.5 seconds further down to pass the end of the video.
  network.setVideoSeconds(3.0);
  const std::string label = "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins";
  EXPECT_EQ(device.object("WatchVideoButton").child(0)->GetComponent<Text>()->text, label);

  device.tap("WatchVideoButton");
  ASSERT_TRUE(device.shown("AdOverlay"));
  // The button lies under the overlay, so the tap at its position must not open the game
  // configuration.
  device.tap("TwoPlayerButton");  // the ad covers the menu
  EXPECT_FALSE(device.shown("GameConfigurationScreen"));
  device.tap("CloseAdButton");  // closed early: no reward
  EXPECT_FALSE(device.shown("AdOverlay"));
  // Gives a reward that arrives late the time to show up, so the unchanged balance means
  // something.
  device.run(1.0);
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000);

  device.tap("WatchVideoButton");
  ASSERT_TRUE(device.shown("AdOverlay"));
  device.run(3.5);
  EXPECT_EQ(device.text("AdDetail"), "Reward earned!");
  device.tap("CloseAdButton");
  device.run(1.0);
  EXPECT_FALSE(device.shown("AdOverlay"));
  // Two videos were started and one was watched to the end, so the reward is added once.
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000 + StaticStrings::rewardForVideoAd);
}

TEST(ShopScreen, ACoinPackIsPaidOnlyWhenThePlayerApprovesTheDrawnPaymentDialog) {
  StoreDevice device(1000, false, true);
  device.tap("ShopButton");
  // The buy button is reached as the parent of its price label.
  GameObject& buy = *device.object("CoinPack1").GetComponent<BuyItemControl>()->priceText->gameObject().parent();
  EXPECT_EQ(device.object("CoinPack1").GetComponent<BuyItemControl>()->priceText->text, "$0.99");

  device.tap(buy);
  // The payment dialog is not expected in the very frame of the tap, so a few frames pass first.
  device.run(0.2);
  ASSERT_TRUE(device.shown("PurchaseDialog"));
  EXPECT_EQ(device.text("Message"), "Buy 5 000 coins for $0.99?");
  device.tap("RefuseButton");
  device.run(0.2);
  EXPECT_FALSE(device.shown("PurchaseDialog"));
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 1000);

  // A refusal must leave the pack for sale, so the same button has to bring the dialog up again.
  device.tap(buy);
  device.run(0.2);
  ASSERT_TRUE(device.shown("PurchaseDialog"));
  device.tap("ApproveButton");
  device.run(0.5);
  EXPECT_FALSE(device.shown("PurchaseDialog"));
  // 1000 + 5000, from the approved attempt alone.
  EXPECT_EQ(device.gm.myPlayerData.GetCoins(), 6000);
  EXPECT_EQ(device.text("CoinsText"), "6 000");
  // Besides paying the coins, the purchase must be closed: none may remain open in the controller.
  EXPECT_EQ(IAPController::registered(device.world)->unfinished(), 0u);
}

}  // namespace
}  // namespace quorvana
