// Ads in the running game, on devices built by the composition root: the interstitial over a
// finished match's results, from the networks in their configured order past a network
// without an ad and a switched-off one, closed with its drawn button; and the menu's rewarded
// video from a network that reports its reward twice, paid once.
#include <gtest/gtest.h>

#include <set>

#include "../match/MatchTestSupport.h"
#include "app/device/GameDevice.h"
#include "online/PlayerDataSync.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/StandInAdNetwork.h"
#include "platform/ui/Layout.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/AdRequestOnShow.h"
#include "store/AdsController.h"
#include "store/ResultsAdPacing.h"

namespace quorvana::test {
namespace {

// A network whose reward event arrives twice for one video, as a network may retry it.
class TwiceRewardingNetwork : public StandInAdNetwork {
 public:
  using StandInAdNetwork::StandInAdNetwork;
  void setEvents(AdFormat format, AdEvents events) override {
    if (format == AdFormat::RewardedVideo && events.rewarded)
      events.rewarded = [once = events.rewarded](const std::string& impression) {
        once(impression);
        once(impression);
      };
    StandInAdNetwork::setEvents(format, std::move(events));
  }
};

std::map<std::string, std::shared_ptr<StandInAdNetwork>> giveNetworks(World& world) {
  std::map<std::string, std::shared_ptr<StandInAdNetwork>> networks;
  for (const char* name : {"audience", "publisher", "games"}) {
    networks[name] = std::make_shared<TwiceRewardingNetwork>(world, name);
    services(world).adNetworks[name] = networks[name];
  }
  return networks;
}

std::size_t lineAt(World& world, const std::string& line) {
  const auto& lines = world.log().lines();
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return i;
  return lines.size();
}

TEST(MatchAds, AnInterstitialCoversTheResultsFromTheNetworksInTheirOrderUntilClosed) {
  PlayedMatch played({{false}, {true}}, quickBots(MyGameMode::Quick, 11));
  World& world = *played.match.device(0).world;
  auto networks = giveNetworks(world);
  networks["games"]->setFill(AdFormat::Interstitial, false);
  played.start();
  AdsController* ads = AdsController::registered(world);
  ASSERT_NE(ads, nullptr) << "the device placed its ad controller with the match";
  // Games first, then audience; the publisher network switched off leaves an empty slot.
  ads->parseStringAndSortNetworks("2;0;1");
  played.run(2.0);
  for (auto& [name, network] : networks) EXPECT_FALSE(network->showing()) << name << ": no ad during the match";
  // The session's third finished match: the first that may be followed by an interstitial.
  world.single<InterstitialPacing>().finishedMatches = StaticStrings::matchesPerInterstitial - 1;
  ASSERT_TRUE(played.playToTheEnd()) << played.report();
  played.run(StaticStrings::resultSecondsBeforeInterstitial - 0.5);
  for (auto& [name, network] : networks) EXPECT_FALSE(network->showing()) << name << ": the result is seen first";
  played.run(1.0);

  EXPECT_TRUE(networks["publisher"]->shown().empty());
  ASSERT_EQ(networks["audience"]->shown().size(), 1u);
  EXPECT_EQ(networks["audience"]->shown()[0].format, AdFormat::Interstitial);
  EXPECT_LT(lineAt(world, "Games ad network loads an ad"), lineAt(world, "Fb ad network loads an ad"));
  EXPECT_TRUE(world.log().hasPrefix("didFailToLoadInterstitial: "));
  GameObject* overlay = world.find("AdOverlay");
  ASSERT_NE(overlay, nullptr) << "the ad is drawn over the results";
  EXPECT_EQ(world.find("AdDetail")->GetComponent<Text>()->text, "Ad by audience");

  // The results' LEAVE lies under the ad: a tap there lands on the ad, not on the button.
  GameObject* leave = world.find("GameFinishWindow")->findDescendant("LeaveButton");
  postTap(world, rectOf(*leave).center());
  played.run(0.2);
  EXPECT_EQ(world.sceneName(), kGameSceneName);
  postTap(world, rectOf(*world.find("CloseAdButton")).center());
  played.run(0.2);
  EXPECT_FALSE(networks["audience"]->showing());
  EXPECT_EQ(world.find("AdOverlay"), nullptr);
  EXPECT_TRUE(world.log().has("Fb Interstitial ad closed."));
  EXPECT_EQ(networks["audience"]->shown().size(), 1u) << "one results window, one ad";
}

// At most one interstitial every few finished matches of a session, never after its first.
TEST(MatchAds, TheSessionsMatchesAreFollowedByAnInterstitialOnlyEveryThirdOne) {
  const struct {
    int every;
    std::vector<bool> after;  // match 1, 2, ...
  } cases[] = {{3, {false, false, true, false, false, true, false}}, {1, {true, true}}, {0, {false, false, false}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.every);
    InterstitialPacing pacing;
    for (std::size_t m = 0; m < c.after.size(); ++m) EXPECT_EQ(pacing.matchFinished(c.every), c.after[m]) << "match " << m + 1;
  }
}

// The backend's once-only coin change, one grant per transaction id.
struct OnceBackend : RecordingBackend {
  OnceBackend(World& world, int startCoins) : RecordingBackend(world, "me"), coins(startCoins) {}
  void addCoinsOnce(int amount, const std::string& transactionId, std::function<void(BackendResult, CoinChange)> done) override {
    ++calls;
    const bool applied = granted.insert(transactionId).second;
    if (applied) coins += amount;
    BackendResult ok;
    ok.ok = true;
    if (done) done(ok, CoinChange{coins, applied});
  }
  // A video reward as the server pays it: once per view.
  void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done) override {
    addCoinsOnce(kind == "video" ? StaticStrings::rewardForVideoAd : 0, kind + "-" + proof, std::move(done));
  }
  int coins, calls = 0;
  std::set<std::string> granted;
};

TEST(MenuAds, ARewardedVideoReportedTwiceIsPaidOnce) {
  std::shared_ptr<OnceBackend> backend;
  std::map<std::string, std::shared_ptr<StandInAdNetwork>> networks;
  DeviceConfig config;
  config.name = "video";
  config.seed = 5;
  config.standIns = [&](World& world) {
    backend = std::make_shared<OnceBackend>(world, 1000);
    services(world).backend = backend;
    networks = giveNetworks(world);
  };
  GameDevice device(config);
  World& world = device.world();
  WorldScope scope(world);
  HeadlessDriver driver(world, 0.05);
  PlayerDataSync::of(world).setAccount("me");
  UserData record = MyPlayerData::InitialUserData(false);
  record[MyPlayerData::CoinsKey] = "1000";
  GameManager::Instance(world).myPlayerData = MyPlayerData::fromUserData(record, true);
  world.loadSceneNow(kMenuSceneName);
  for (int i = 0; i < 4; ++i) driver.step();
  AdsController* ads = AdsController::registered(world);
  ASSERT_NE(ads, nullptr);
  // The menu again and the start-up scene (as after a lost connection): the one controller stays
  // and keeps its networks.
  world.loadSceneNow(kLoginSceneName);
  world.loadSceneNow(kMenuSceneName);
  for (int i = 0; i < 4; ++i) driver.step();
  EXPECT_EQ(AdsController::registered(world), ads);
  EXPECT_FALSE(world.log().has("InterstitialAdTest was destroyed!"));
  EXPECT_EQ(AdsController::shared(world).activeNetworks, 3);
  networks["audience"]->setVideoSeconds(2.0);

  postTap(world, rectOf(*world.find("WatchVideoButton")).center());
  for (int i = 0; i < 60; ++i) driver.step();  // three seconds: the video has run its length
  ASSERT_NE(world.find("CloseAdButton"), nullptr);
  postTap(world, rectOf(*world.find("CloseAdButton")).center());
  for (int i = 0; i < 10; ++i) driver.step();
  EXPECT_EQ(backend->calls, 1) << "the second report of the same showing is not sent";
  EXPECT_EQ(backend->coins, 1000 + StaticStrings::rewardForVideoAd);
  EXPECT_EQ(GameManager::Instance(world).myPlayerData.GetCoins(), 1000 + StaticStrings::rewardForVideoAd);
  EXPECT_EQ(world.log().count("Video reward granted: " + std::to_string(StaticStrings::rewardForVideoAd)), 1u);
}

TEST(AdRequestOnShow, LetsTheEventClockPassFramesWhileItsScreenStaysAsItWas) {
  // Watching every frame, it used to make every frame of a headless match run.
  World world;
  GameObject& screen = world.createObject("screen");
  screen.SetActive(false);
  world.createObject("asker").AddComponent<AdRequestOnShow>().screen = screen.handle();
  HeadlessDriver driver(world, 0.01);
  driver.setEventClock(true);
  driver.step();
  EXPECT_EQ(world.idleFrames(0.01, 100), 100);
  screen.SetActive(true);
  EXPECT_EQ(world.idleFrames(0.01, 100), 0);  // the screen came into view: the next Update asks
  driver.step();
  EXPECT_EQ(world.idleFrames(0.01, 100), 100);
}

}  // namespace
}  // namespace quorvana::test
