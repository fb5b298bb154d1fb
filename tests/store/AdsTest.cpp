// Interstitials over the three networks in their configured order: which network shows, the
// move past a network without an ad, switched-off networks leaving no slot to fall into, and
// the requests that must not show anything.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/StandInAdNetwork.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"
#include "store/AdsController.h"

namespace quorvana {
namespace {

struct Ads {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, 0.05};
  std::map<std::string, std::shared_ptr<StandInAdNetwork>> networks;
  AdsController* ads = nullptr;

  // `order`: audience;publisher;games order numbers.
  Ads(std::array<int, 3> order, AdsController::DisplayType type = AdsController::DisplayType::SEQUENCE,
      std::vector<std::string> withoutFill = {}) {
    for (const char* name : {"audience", "publisher", "games"}) {
      auto network = std::make_shared<StandInAdNetwork>(world, name);
      networks[name] = network;
      services(world).adNetworks[name] = network;
    }
    for (const auto& name : withoutFill) networks[name]->setFill(AdFormat::Interstitial, false);
    ads = &addController(order, type);
    driver.step();  // Start, then the first loads
    driver.step();
  }
  AdsController& addController(std::array<int, 3> order, AdsController::DisplayType type) {
    auto& controller = world.createObject("AdsController").AddComponent<AdsController>();
    controller.AudienceAdOrder = order[0];
    controller.PublisherAdOrder = order[1];
    controller.GameAdOrder = order[2];
    controller.displayType = type;
    controller.ShowAdOnGameOver = controller.ShowAdOnMenuScene = true;
    return controller;
  }
  // Requests an ad at GameOver and closes whatever shows; the network that showed, or "".
  std::string request(AdLocation location = AdLocation::GameOver) {
    ads->loadAd(location);
    driver.step();
    driver.step();
    for (auto& [name, network] : networks) {
      if (!network->showing()) continue;
      network->close();
      driver.step();
      driver.step();
      return name;
    }
    return "";
  }
  std::vector<std::string> slots() {
    std::vector<std::string> names;
    for (auto* slot : AdsController::shared(world).networks) names.push_back(slot ? slot->networkName() : "-");
    return names;
  }
};

TEST(Ads, OrderNumbersSortTheNetworksAndZeroSwitchesOneOff) {
  const struct {
    std::array<int, 3> order;
    std::vector<std::string> slots;
    int active;
  } cases[] = {
      {{1, 2, 3}, {"audience", "publisher", "games"}, 3},
      {{1, 0, 2}, {"audience", "games", "-"}, 2},
      {{3, 0, 1}, {"games", "audience", "-"}, 2},
      {{9, 7, 8}, {"publisher", "games", "audience"}, 3},  // numbers beyond the slots still sort
      {{1, 1, -4}, {"audience", "publisher", "-"}, 2},
      {{0, 0, 0}, {"-", "-", "-"}, 0},
  };
  for (const auto& c : cases) {
    Ads a(c.order);
    EXPECT_EQ(a.slots(), c.slots);
    EXPECT_EQ(AdsController::shared(a.world).activeNetworks, c.active);
  }
  Ads a({1, 2, 3});
  a.ads->parseStringAndSortNetworks("2;x;1");  // not a list of numbers: the order stays
  EXPECT_EQ(a.slots(), (std::vector<std::string>{"audience", "publisher", "games"}));
  a.ads->parseStringAndSortNetworks("1;2");  // a part per network or nothing changes
  EXPECT_EQ(a.slots(), (std::vector<std::string>{"audience", "publisher", "games"}));
}

TEST(Ads, InSequenceTheNetworksTakeTurnsInTheirOrderPastTheSwitchedOffSlot) {
  Ads a({3, 0, 1});
  EXPECT_EQ(a.request(), "games");
  EXPECT_EQ(a.request(), "audience");
  EXPECT_EQ(a.request(), "games");
  EXPECT_EQ(a.request(), "audience");
  EXPECT_TRUE(a.networks["publisher"]->shown().empty());
}

TEST(Ads, ANetworkWithoutAnAdPassesTheRequestOnAndFallbackAlwaysStartsFirst) {
  Ads a({1, 2, 3}, AdsController::DisplayType::FALLBACK, {"audience", "publisher"});
  EXPECT_EQ(a.request(), "games");
  EXPECT_EQ(a.request(), "games");
  a.networks["audience"]->setFill(AdFormat::Interstitial, true);
  a.driver.run(0.2);
  a.networks["audience"]->load(AdFormat::Interstitial, "x");  // the adapter asked before; the network fills now
  a.driver.run(0.2);
  EXPECT_EQ(a.request(), "audience");
  EXPECT_EQ(a.request(), "audience");  // reloaded after closing, and first again
  // No network with an ad: the request ends after one try each, showing nothing.
  Ads none({1, 2, 3}, AdsController::DisplayType::SEQUENCE, {"audience", "publisher", "games"});
  EXPECT_EQ(none.request(), "");
}

TEST(Ads, RequestsThatShowNothing) {
  {
    Ads a({1, 2, 3});
    prefs(a.world).SetInt(StaticStrings::PrefsPlayerRemovedAds, 1);
    EXPECT_EQ(a.request(AdLocation::GameOver), "");
    EXPECT_EQ(a.request(AdLocation::GameStart), "");
  }
  {
    Ads a({1, 2, 3});
    EXPECT_EQ(a.request(AdLocation::Pause), "");  // its switch is off
    a.ads->loadAdInMenuAfterStart = false;
    EXPECT_EQ(a.request(AdLocation::GameStart), "");
    EXPECT_TRUE(a.world.log().has("Skip AD on game start"));
    EXPECT_EQ(a.request(AdLocation::GameStart), "audience");
  }
  {
    // The games network fails its first load at start-up: nobody asked, so nothing shows.
    Ads a({2, 0, 1}, AdsController::DisplayType::SEQUENCE, {"games"});
    a.driver.run(0.5);
    for (auto& [name, network] : a.networks) EXPECT_FALSE(network->showing()) << name;
    EXPECT_TRUE(a.world.log().hasPrefix("didFailToLoadInterstitial: "));
    EXPECT_EQ(a.request(), "audience");  // a request passes it on
  }
  {
    Ads a({0, 0, 0});  // no network: no request, and nothing breaks
    EXPECT_EQ(a.request(), "");
    EXPECT_TRUE(a.world.log().has("No ad network is switched on"));
  }
}

TEST(Ads, OnlyTheRegisteredControllerReleasesTheNetworks) {
  Ads a({1, 2, 3});
  a.addController({1, 2, 3}, AdsController::DisplayType::SEQUENCE);
  a.driver.run(0.2);  // the second one removes itself
  EXPECT_FALSE(a.world.log().has("InterstitialAdTest was destroyed!"));
  EXPECT_EQ(a.request(), "audience");
  EXPECT_EQ(a.request(), "publisher");
  a.world.destroy(a.ads->gameObject());
  a.driver.step();
  EXPECT_TRUE(a.world.log().has("InterstitialAdTest was destroyed!"));
  EXPECT_FALSE(a.networks["games"]->isLoaded(AdFormat::Interstitial) && a.networks["audience"]->isLoaded(AdFormat::Interstitial));
}

}  // namespace
}  // namespace quorvana
