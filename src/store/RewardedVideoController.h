#pragma once
// The menu's "1 Video = N Coins": shows a rewarded video from the first ad network (in the ads
// order) that has one loaded, and grants `rewardForVideoAd` coins when the video was watched to
// its end. The grant is the backend's once-only coin change tagged with the showing's
// impression id, so a reward event delivered twice, or sent again after a lost answer, pays
// once; it is made only while the player's record is loaded.
#include <set>
#include <string>

#include "platform/core/Component.h"
#include "platform/services/AdNetwork.h"

namespace quorvana {

class RewardedVideoController : public Cloneable<RewardedVideoController> {
 public:
  std::string placement = "quorvana-rewarded";

  void Start() override;
  // Bound to the menu's video button; false when no network has a video ready.
  bool ShowVideo();
  bool videoReady() const;

 private:
  AdNetwork* readyNetwork() const;
  void rewarded(const std::string& impressionId);

  std::set<std::string> granted_;  // impression ids already sent to the backend
};

}  // namespace quorvana
