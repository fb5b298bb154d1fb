#pragma once
// Paces the interstitial of the results window: the window counts the session's finished
// matches, and an ad is asked for (through the AdsController, which still applies its own
// switches) only when at least `matchesPerInterstitial` matches have ended since the last one,
// never after the session's first, and only once the result has been seen for
// `resultSecondsBeforeInterstitial` seconds.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

// The session's count (one per process run, kept across scenes in the world).
struct InterstitialPacing {
  int finishedMatches = 0;
  int matchesAtLastAd = 0;
  // Counts a finished match; true when it may be followed by an interstitial.
  bool matchFinished(int every);
};

class ResultsAdPacing : public Cloneable<ResultsAdPacing> {
 public:
  ObjectHandle resultsWindow;

  void Update() override;
  // Idle until the window shows, and once it was counted with no ad due.
  std::int64_t idleUpdates(double, std::int64_t limit) const override;

 private:
  bool counted_ = false;
  double shownAt_ = -1;
  bool due_ = false;
};

}  // namespace quorvana
