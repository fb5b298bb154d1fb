#pragma once
// The older interstitial component kept beside AdsController: it registers itself and answers
// its events with log lines, and shows nothing.
#include "platform/core/Component.h"

namespace quorvana {

class InterstitialAdsControllerScript : public Cloneable<InterstitialAdsControllerScript> {
 public:
  void Start() override;
  void RequestInterstitial() {}
  void showInterstitial() {}
  void HandleOnAdLoaded();
  void HandleOnAdOpened();
  void HandleOnAdClosed();
};

}  // namespace quorvana
