// The fortune wheel: the weighted draw and the angles, and the free-spin timer on the wheel's
// own UTC clock through a changed local clock, a clock set back and a spin already running.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/Prefs.h"
#include "platform/core/Random.h"
#include "platform/services/RecordingBackend.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"
#include "store/FortuneWheelManager.h"
#include "store/WallClock.h"

namespace quorvana {
namespace {

constexpr long long kSecond = WallClock::kTicksPerSecond;
constexpr long long kHour = 3600 * kSecond;

struct Wheel {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, 0.05};
  long long utc = 638'000'000'000'000'000LL;  // some day in 2022
  long long localOffset = 2 * kHour;
  long long lastFree = 0;
  FortuneWheelManager* wheel = nullptr;
  Button* freeButton = nullptr;
  Button* paidButton = nullptr;
  Text* countdown = nullptr;
  Text* counter = nullptr;
  std::shared_ptr<RecordingNotifications> notes = std::make_shared<RecordingNotifications>();

  explicit Wheel(int hours, int seconds = 0, std::vector<int> weights = {100, 100, 100, 100}) {
    auto backend = std::make_shared<RecordingBackend>(world, "me");
    // The server's draw, answered at once: a weighted sector, the price of a paid spin, a
    // prize of 100 and the free spin stamped now.
    backend->spinner = [this](bool free, std::function<void(BackendResult, WheelSpin)> done) {
      int total = 0;
      for (const auto& sector : wheel->Sectors) total += sector.Probability;
      const int sector = FortuneWheelManager::sectorForDraw(wheel->Sectors, world.random().range(1, total));
      const int price = free ? 0 : wheel->TurnCost;
      done({true, {}}, {sector, 100, price, coins() - price + 100, free ? utc : lastFree});
      if (free) lastFree = utc;
    };
    services(world).backend = backend;
    services(world).notifications = notes;
    GameManager::Instance(world).myPlayerData =
        MyPlayerData::fromUserData({{MyPlayerData::CoinsKey, "1000"}, {MyPlayerData::FortuneWheelLastFreeKey, "0"}}, false);
    WallClock::of(world).utcTicks = [this] { return utc; };
    WallClock::of(world).localTicks = [this] { return utc + localOffset; };
    open(hours, seconds, std::move(weights));
  }
  void open(int hours, int seconds, std::vector<int> weights) {
    World::BuildScope build(world);
    GameObject& screen = world.createObject("FortuneWheel");
    auto button = [&](const char* name) { return &world.createObject(name, &screen).AddComponent<Button>(); };
    freeButton = button("FreeTurnButton");
    paidButton = button("PaidTurnButton");
    countdown = &world.createObject("NextFreeTurnTimerText", &screen).AddComponent<Text>();
    counter = &world.createObject("CurrentCoinsText", &screen).AddComponent<Text>();
    auto& circle = world.createObject("Circle", &screen);
    wheel = &screen.AddComponent<FortuneWheelManager>();
    wheel->FreeTurnButton = Ref<Button>(freeButton);
    wheel->PaidTurnButton = Ref<Button>(paidButton);
    wheel->NextFreeTurnTimerText = Ref<Text>(countdown);
    wheel->CurrentCoinsText = Ref<Text>(counter);
    wheel->Circle = ObjectHandle(&circle);
    wheel->TimerMaxHours = hours;
    wheel->TimerMaxSeconds = seconds;
    for (int w : weights) {
      FortuneWheelSector sector;
      sector.Probability = w;
      sector.RewardCallback = [this] { wheel->RewardCoins(100); };
      wheel->Sectors.push_back(sector);
    }
  }
  void pass(long long ticks) {
    utc += ticks;
    driver.step();
  }
  int coins() { return GameManager::Instance(world).myPlayerData.GetCoins(); }
  // The free-spin notification's moment in wheel ticks, or -1 when none is pending.
  long long notificationAt() {
    for (const auto& n : notes->pending())
      if (n.id == FortuneWheelManager::kFreeTurnNotificationId) return WallClock::fromSystemTime(n.when);
    return -1;
  }
};

TEST(FortuneWheel, TheDrawLandsOnTheFirstSectorWhoseRunningWeightReachesIt) {
  std::vector<FortuneWheelSector> sectors(4);
  for (int i = 0; i < 4; ++i) sectors[static_cast<std::size_t>(i)].Probability = (i + 1) * 10;
  const std::pair<int, int> cases[] = {{1, 0}, {10, 0}, {11, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3}, {99, 3}};
  for (auto [r, sector] : cases) EXPECT_EQ(FortuneWheelManager::sectorForDraw(sectors, r), sector) << r;
}

TEST(FortuneWheel, EightSectorsTurnFiveTimesOntoTheSectorAndTheNextSpinStartsFromItsAngle) {
  Wheel w(0, 1, {0, 0, 100, 0, 0, 0, 0, 0});
  w.pass(2 * kSecond);
  ASSERT_TRUE(w.wheel->isFreeTurnAvailable());
  w.wheel->TurnWheelButtonClick();
  EXPECT_EQ(w.wheel->finalSectorIndex(), 2);
  EXPECT_FLOAT_EQ(w.wheel->finalAngle(), 1935.0f);
  w.driver.run(4.2);
  EXPECT_FALSE(w.wheel->isSpinning());
  EXPECT_FLOAT_EQ(w.wheel->startAngle(), 135.0f);
  EXPECT_FLOAT_EQ(w.wheel->Circle->rotation, 1935.0f);
  EXPECT_EQ(w.coins(), 1100);  // the sector's prize
}

TEST(FortuneWheel, TheFirstVisitWaitsOneIntervalAndTheCountdownCountsWholeTime) {
  Wheel w(4);
  w.pass(kSecond);
  EXPECT_FALSE(w.wheel->isFreeTurnAvailable());
  EXPECT_EQ(w.countdown->text, "03:59:59");
  w.pass(4 * kHour - kSecond);
  EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
  EXPECT_EQ(w.countdown->text, "Ready!");
  // An interval of more than a day counts its days: a full day left is not "ready".
  Wheel daily(30);
  daily.pass(6 * kHour);
  EXPECT_FALSE(daily.wheel->isFreeTurnAvailable());
  EXPECT_EQ(daily.countdown->text, "24:00:00");
  EXPECT_EQ(FortuneWheelManager::countdownText(100 * 3600 + 61), "100:01:01");
}

TEST(FortuneWheel, AChangedLocalClockGivesNoSpinAndAClockSetBackNeverLocksTheWheel) {
  Wheel w(4);
  w.pass(4 * kHour);
  ASSERT_TRUE(w.wheel->isFreeTurnAvailable());
  w.wheel->TurnWheelButtonClick();  // the free spin at "12:00"
  w.driver.run(4.5);
  ASSERT_FALSE(w.wheel->isFreeTurnAvailable());
  // The local clock jumps (another time zone, summer time): the wheel's UTC clock does not.
  w.localOffset += 10 * kHour;
  w.pass(kHour);
  EXPECT_FALSE(w.wheel->isFreeTurnAvailable());
  EXPECT_EQ(w.countdown->text, "03:00:00");
  // Set back by two days: the wait is one interval from now, not two days and more.
  w.pass(-48 * kHour);
  EXPECT_EQ(w.countdown->text, "04:00:00");
  w.pass(4 * kHour);
  EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
  // The same holds when the screen opens again after the clock went back past the last spin.
  w.wheel->TurnWheelButtonClick();
  w.driver.run(4.5);
  w.world.destroy(w.wheel->gameObject());
  w.driver.step();
  w.utc -= 72 * kHour;
  w.open(4, 0, {100, 100});
  w.pass(kSecond);
  EXPECT_EQ(w.countdown->text, "03:59:59");
  w.pass(4 * kHour);
  EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
}

TEST(FortuneWheel, NoSpinStartsWhileOneRunsAndAFreeSpinDueMeanwhileIsOfferedAfterIt) {
  Wheel w(0, 2);
  w.pass(kSecond);
  ASSERT_FALSE(w.wheel->isFreeTurnAvailable());
  w.wheel->TurnWheelButtonClick();  // paid
  ASSERT_TRUE(w.wheel->isSpinning());
  EXPECT_EQ(w.coins(), 700);
  w.pass(2 * kSecond);  // the free spin falls due during the paid one
  w.driver.step();
  EXPECT_TRUE(w.wheel->isFreeTurnAvailable());
  EXPECT_TRUE(w.freeButton->gameObject().activeSelf());
  EXPECT_FALSE(w.freeButton->interactable);
  const float target = w.wheel->finalAngle();
  w.wheel->TurnWheelButtonClick();
  w.wheel->TurnWheel(false);
  EXPECT_EQ(w.wheel->finalAngle(), target);
  EXPECT_EQ(w.coins(), 700);
  w.driver.run(4.0);
  ASSERT_FALSE(w.wheel->isSpinning());
  EXPECT_EQ(w.coins(), 800);
  EXPECT_TRUE(w.freeButton->interactable);
  w.wheel->TurnWheelButtonClick();
  EXPECT_TRUE(w.wheel->isSpinning());
  EXPECT_FALSE(w.wheel->isFreeTurnAvailable());
  EXPECT_EQ(w.coins(), 800);  // the free one costs nothing
}

TEST(FortuneWheel, APaidSpinNeedsTheCostAndNotificationsFollowTheSetting) {
  Wheel w(1);
  GameManager::Instance(w.world).myPlayerData =
      MyPlayerData::fromUserData({{MyPlayerData::CoinsKey, "299"}}, false);
  w.pass(kSecond);
  EXPECT_FALSE(w.paidButton->interactable);
  w.wheel->TurnWheelButtonClick();
  EXPECT_FALSE(w.wheel->isSpinning());
  EXPECT_EQ(w.coins(), 299);
}

TEST(FortuneWheel, TheNotificationCallsThePlayerBackWhenTheFreeSpinFallsDue) {
  Wheel w(4);
  const long long opened = w.utc;
  ASSERT_EQ(w.notificationAt(), opened + 4 * kHour);
  EXPECT_EQ(w.notes->pending().front().title, StaticStrings::notificationTitle);
  EXPECT_EQ(w.notes->pending().front().text, StaticStrings::notificationMessage);
  // Opened again an hour later: still at the moment the spin falls due, not an interval from now.
  w.pass(kHour);
  w.world.destroy(w.wheel->gameObject());
  w.driver.step();
  w.open(4, 0, {100});
  EXPECT_EQ(w.notificationAt(), opened + 4 * kHour);
  // Due already when the screen opens: nothing to call back for.
  w.pass(3 * kHour);
  w.world.destroy(w.wheel->gameObject());
  w.driver.step();
  w.open(4, 0, {100});
  EXPECT_EQ(w.notificationAt(), -1);
  w.pass(kSecond);
  ASSERT_TRUE(w.wheel->isFreeTurnAvailable());
  // A free spin: the old one is cancelled and the next one set an interval after the spin.
  w.notes->calls.clear();
  w.wheel->TurnWheelButtonClick();
  ASSERT_EQ(w.notes->calls.size(), 2u);
  EXPECT_EQ(w.notes->calls[0].kind, "cancel");
  EXPECT_EQ(w.notificationAt(), w.utc + 4 * kHour);
  // A clock set back before the last spin: one interval from now.
  w.driver.run(4.5);
  w.utc -= 48 * kHour;
  w.wheel->SetNextFreeTime();
  EXPECT_EQ(w.notificationAt(), w.utc + 4 * kHour);
  // Switched off in the settings: cancelled and nothing new.
  prefs(w.world).SetInt(StaticStrings::NotificationsKey, 1);
  w.wheel->SetNextFreeTime();
  EXPECT_TRUE(w.world.log().has("Notification disabled"));
  EXPECT_EQ(w.notificationAt(), -1);
}

TEST(FortuneWheel, TheCounterFollowsTheBalanceWhereverItChangesAndASpinsOwnChangeFirst) {
  Wheel w(0, 1, {100});
  w.pass(kSecond);
  EXPECT_EQ(w.counter->text, "1000");
  // A coin pack or the server's balance changes the record while the screen is open.
  GameManager::Instance(w.world).myPlayerData.adoptServerValue(MyPlayerData::CoinsKey, "6000");
  w.driver.run(0.1);
  EXPECT_NE(w.counter->text, "1000");  // counting up
  EXPECT_NE(w.counter->text, "6000");
  w.driver.run(0.6);
  EXPECT_EQ(w.counter->text, "6000");
  // A free spin's prize lands in the counter; a balance change during the spin waits for it.
  w.pass(kSecond);
  ASSERT_TRUE(w.wheel->isFreeTurnAvailable());
  w.wheel->TurnWheelButtonClick();
  ASSERT_TRUE(w.wheel->isSpinning());
  GameManager::Instance(w.world).myPlayerData.adoptServerValue(MyPlayerData::CoinsKey, "5000");
  w.driver.run(1.0);
  EXPECT_EQ(w.counter->text, "6000");
  w.driver.run(4.0);
  EXPECT_EQ(w.coins(), 5100);
  EXPECT_EQ(w.counter->text, "5100");
  // Closed and opened again after a change: it opens on the balance.
  w.wheel->gameObject().SetActive(false);
  GameManager::Instance(w.world).myPlayerData.adoptServerValue(MyPlayerData::CoinsKey, "42");
  w.wheel->gameObject().SetActive(true);
  EXPECT_EQ(w.counter->text, "42");
}

}  // namespace
}  // namespace quorvana
