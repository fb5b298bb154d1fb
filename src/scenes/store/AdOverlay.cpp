#include <cmath>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/DeviceServices.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/store/StoreScreens.h"
#include "state/StaticStrings.h"
#include "store/AdRequestOnShow.h"
#include "store/AdsController.h"
#include "store/ResultsAdPacing.h"
#include "store/RewardedVideoController.h"

namespace quorvana {
namespace {

AdNetwork* showingNetwork(World& world) {
  for (auto& [name, network] : services(world).adNetworks)
    if (network && network->showing()) return network.get();
  return nullptr;
}

// Draws the ad a network shows: its headline, for a video the time left, and a close button
// that hands the player's tap back to the network.
class AdOverlayView : public Cloneable<AdOverlayView> {
 public:
  ObjectHandle layer;
  Ref<Text> headline, detail;
  // While no ad shows and the layer is hidden, frames pass unseen (the event clock): an ad
  // starts only in a frame that runs.
  std::int64_t idleUpdates(double /*step*/, std::int64_t limit) const override {
    const GameObject* overlay = layer.get();
    return !overlay || (!overlay->activeSelf() && !showingNetwork(world())) ? limit : 0;
  }
  void Update() override {
    AdNetwork* network = showingNetwork(world());
    GameObject* overlay = layer.get();
    if (!overlay) return;
    if (overlay->activeSelf() != (network != nullptr)) overlay->SetActive(network != nullptr);
    if (!network) return;
    const AdShowing ad = *network->showing();
    if (Text* t = headline.get()) t->text = ad.headline.empty() ? "Advertisement" : ad.headline;
    if (Text* t = detail.get()) {
      if (ad.format == AdFormat::RewardedVideo) {
        const double left = std::max(0.0, ad.lengthSeconds - (world().time() - ad.shownAt));
        t->text = left > 0 ? "Video  ·  " + std::to_string(static_cast<int>(std::ceil(left))) + " s" : "Reward earned!";
      } else {
        t->text = "Ad by " + ad.network;
      }
    }
  }
};

}  // namespace

void addAdLayer(World& world, GameObject& screenRoot) {
  GameObject& layer = sceneNode(world, &screenRoot, "AdOverlay", false);
  look::fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.92f});
  GameObject& frame = look::place(sceneNode(world, &layer, "AdFrame"), {0, 40}, {620, 700});
  look::paint(frame, "window", {0.16f, 0.2f, 0.3f, 1.0f});
  GameObject& headline = look::label(world, &frame, "AdHeadline", {}, {0, 80}, {580, 160}, 40, look::kWhite, true);
  GameObject& detail = look::label(world, &frame, "AdDetail", {}, {0, -120}, {580, 60}, 28, look::kGold, true);
  World* home = &world;
  look::button(world, &layer, "CloseAdButton", "CLOSE", {0, -420}, {300, 90}, look::kWarn, [home] {
    if (AdNetwork* network = showingNetwork(*home)) network->close();
  });
  auto& view = screenRoot.AddComponent<AdOverlayView>();
  view.layer = layer.handle();
  view.headline = Ref<Text>(headline.GetComponent<Text>());
  view.detail = Ref<Text>(detail.GetComponent<Text>());
}

void keepAdvertising(World& world) {
  // No network, no controller; one controller serves the whole run.
  if (services(world).adNetworks.empty() || AdsController::registered(world) || world.findEvenInactive("AdsController")) return;
  GameObject& holder = world.createObject("AdsController");
  world.dontDestroyOnLoad(holder);  // also when the scene changes before it has started
  auto& ads = holder.AddComponent<AdsController>();
  ads.ShowAdOnGameFinishWindow = true;  // after a match, over its results
}

void addMatchAds(World& world, ObjectHandle resultsWindow) {
  keepAdvertising(world);
  // A root of its own, built after the match's objects, so the ad is drawn over them.
  GameObject& root = look::place(sceneNode(world, nullptr, "MatchAds"), {0, 0}, {720, 1280});
  root.AddComponent<ResultsAdPacing>().resultsWindow = resultsWindow;
  addAdLayer(world, root);
}

void addAdOverlay(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  addAdLayer(world, screenRoot);

  GameObject& video = look::button(world, &menuCanvas, "WatchVideoButton", {}, {0, -565}, {540, 80}, {0.55f, 0.3f, 0.85f, 1.0f}, {});
  look::caption(world, video, "1 Video = " + std::to_string(StaticStrings::rewardForVideoAd) + " Coins", 28);
  auto& controller = video.AddComponent<RewardedVideoController>();
  Ref<RewardedVideoController> self(&controller);
  video.GetComponent<Button>()->addListener([self] {
    if (RewardedVideoController* c = self.get()) c->ShowVideo();
  });
}

}  // namespace quorvana
