/*
 * While the results window is visible, the first update counts the match in the world's shared
 * tally and notes the time; if an ad is due, later updates wait out the delay and then ask for it
 * once.
 */
#include "store/ResultsAdPacing.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/StaticStrings.h"
#include "store/AdsController.h"

namespace quorvana {

bool InterstitialPacing::matchFinished(int every) {
  ++finishedMatches;
  // With `every` at 3, matches 1 and 2 fail, match 3 passes and moves the mark to 3, and the next
  // pass is match 6.
  if (every < 1 || finishedMatches < every || finishedMatches - matchesAtLastAd < every) return false;
  matchesAtLastAd = finishedMatches;
  return true;
}

std::int64_t ResultsAdPacing::idleUpdates(double, std::int64_t limit) const {
  const GameObject* window = resultsWindow.get();
  const bool shown = window && window->activeInHierarchy();
  // The 0 keeps updates coming while the visible window is uncounted or its delay still runs.
  return !shown || (counted_ && !due_) ? limit : 0;
}

void ResultsAdPacing::Update() {
  const GameObject* window = resultsWindow.get();
  if (!window || !window->activeInHierarchy()) return;
  if (!counted_) {
    counted_ = true;
    shownAt_ = world().time();
    due_ = world().single<InterstitialPacing>().matchFinished(StaticStrings::matchesPerInterstitial);
  }
  if (!due_ || world().time() - shownAt_ < StaticStrings::resultSecondsBeforeInterstitial) return;
  due_ = false;
  log().write("Interstitial after " + std::to_string(world().single<InterstitialPacing>().finishedMatches) + " matches");
  if (AdsController* ads = AdsController::registered(world())) ads->loadAd(AdLocation::GameFinishWindow);
}

}  // namespace quorvana
