/*
 * Registers the component with the GameManager, keeps its object across scene loads and logs ad
 * events. Start and each close call RequestInterstitial, whose body is empty, so the cycle of
 * requests loads no ad.
 */
#include "store/InterstitialAdsControllerScript.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void InterstitialAdsControllerScript::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).interstitialAds = Ref<Component>(this);
  RequestInterstitial();
}

void InterstitialAdsControllerScript::HandleOnAdLoaded() { log().write("OnAdLoaded event received."); }
void InterstitialAdsControllerScript::HandleOnAdOpened() { log().write("OnAdOpened event received."); }
void InterstitialAdsControllerScript::HandleOnAdClosed() {
  log().write("OnAdClosed event received.");
  RequestInterstitial();
}

}  // namespace quorvana
