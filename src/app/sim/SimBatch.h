#pragma once
// `quorvana sim --batch N`: N seeded four-computer matches per variant, one after another on
// one thread, measured. The engine path plays each on a headless device at the game's real
// timings on the event clock; with `--core` the rules core alone plays them (the same lists
// from the same seed, the same computer choice, no engine). One JSON line per variant:
// {"variant", "matches", "seconds", "matchesPerSecond", "virtualSecondsMedian"} (the core path:
// "path": "core", "turnsPerMatch" and "nsPerTurn" instead of the virtual lengths), with the
// histogram the virtual match lengths in buckets of 250 s.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <vector>

#include "state/Enums.h"

namespace quorvana::sim {

struct BatchOptions {
  int matches = 100;
  std::optional<MyGameMode> variant;  // every variant when unset
  std::uint64_t seed = 1;             // match i plays with seed + i
  bool histogram = false;
  bool core = false;                  // on the rules core alone
};

// Virtual seconds a batch match may last before it counts as unfinished.
inline constexpr double kBatchMatchBoundSeconds = 36000.0;

// One whole four-computer match of a batch.
struct BatchMatch {
  bool ended = false;
  std::vector<int> order;       // the finishing order, by player index
  double virtualSeconds = 0.0;  // the engine path's length
  std::int64_t turns = 0;       // the core path's turns
};
BatchMatch playEngineMatch(MyGameMode variant, std::uint64_t seed);
BatchMatch playCoreMatch(MyGameMode variant, std::uint64_t seed);

// Plays the batch and writes its lines; returns 0, or 4 when a match did not end.
int runBatch(const BatchOptions& options, std::ostream& out);

}  // namespace quorvana::sim
