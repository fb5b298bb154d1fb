/*
 * Start gives each ad network two handlers and asks it for a first video; ShowVideo then plays
 * from the first network that reports one loaded. A watched video comes back through the rewarded
 * event, which claims the coins from the backend under the showing's impression id, while the
 * closed event loads that network's next video. The network list is rebuilt on each use, so a
 * changed ads order takes effect at the next press.
 */
#include "store/RewardedVideoController.h"

#include "online/PlayerDataSync.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/AdsController.h"
#include "store/StoreAccount.h"

namespace quorvana {
namespace {

// The networks in the ads order when a controller has sorted them, else in creation order.
std::vector<AdNetwork*> networksInOrder(World& world) {
  std::vector<AdNetwork*> result;
  const auto& all = services(world).adNetworks;
  std::vector<std::string> names;
  for (auto* adapter : AdsController::shared(world).networks)
    if (adapter) names.push_back(adapter->networkName());
  // With no adapters listed by a controller, these keys into `adNetworks` fix the order; a name
  // that has no network there is skipped.
  if (names.empty()) names = {"audience", "publisher", "games"};
  for (const auto& name : names)
    if (auto it = all.find(name); it != all.end() && it->second) result.push_back(it->second.get());
  return result;
}

}  // namespace

void RewardedVideoController::Start() {
  // The handlers stay with the network and can fire after this component is gone, so they hold a
  // Ref and do nothing once `get()` gives null.
  Ref<RewardedVideoController> self(this);
  for (AdNetwork* network : networksInOrder(world())) {
    AdEvents events;
    events.rewarded = [self](const std::string& impressionId) {
      if (RewardedVideoController* video = self.get()) video->rewarded(impressionId);
    };
    events.closed = [self, network](const std::string&) {
      // Only the network whose video just closed is asked for another.
      if (RewardedVideoController* video = self.get()) network->load(AdFormat::RewardedVideo, video->placement);
    };
    network->setEvents(AdFormat::RewardedVideo, std::move(events));
    network->load(AdFormat::RewardedVideo, placement);
  }
}

AdNetwork* RewardedVideoController::readyNetwork() const {
  for (AdNetwork* network : networksInOrder(world()))
    if (network->isLoaded(AdFormat::RewardedVideo)) return network;
  return nullptr;
}

bool RewardedVideoController::videoReady() const { return readyNetwork() != nullptr; }

bool RewardedVideoController::ShowVideo() {
  AdNetwork* network = readyNetwork();
  if (!network) {
    log().write("No rewarded video is ready");
    return false;
  }
  network->show(AdFormat::RewardedVideo, "Menu");
  return true;
}

void RewardedVideoController::rewarded(const std::string& impressionId) {
  if (!granted_.insert(impressionId).second) return;  // the same showing reported again
  auto backend = services(world()).backend;
  if (!backend || !storeRecordLoaded(world())) {
    log().write("Video reward not granted: the player's record is not loaded");
    return;
  }
  // Only the log line uses this number.
  const int reward = StaticStrings::rewardForVideoAd;
  Ref<RewardedVideoController> self(this);
  // The server pays its own amount against the ad network's signature of this view.
  PlayerDataSync::of(world()).claimReward("video", impressionId, [self, reward](BackendResult result, CoinChange change) {
    RewardedVideoController* video = self.get();
    if (!video) return;
    if (!result.ok) {
      video->log().write("Video reward failed: " + result.error);
      return;
    }
    // The request succeeded but moved no coins, because this impression id had been paid already,
    // so it is logged apart from a failure.
    if (!change.applied) {
      video->log().write("Video reward was granted before");
      return;
    }
    video->log().write("Video reward granted: " + std::to_string(reward));
  });
}

}  // namespace quorvana
