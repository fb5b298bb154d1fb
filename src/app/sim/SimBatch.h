#pragma once
// `quorvana sim --batch N`: N seeded four-computer matches per variant, one after another on
// one thread, at the game's real timings on the event clock, measured. One JSON line per
// variant: {"variant", "matches", "seconds", "matchesPerSecond", "virtualSecondsMedian"}, and
// with the histogram the virtual match lengths in buckets of 250 s.
#include <cstdint>
#include <iosfwd>
#include <optional>

#include "state/Enums.h"

namespace quorvana::sim {

struct BatchOptions {
  int matches = 100;
  std::optional<MyGameMode> variant;  // every variant when unset
  std::uint64_t seed = 1;             // match i plays with seed + i
  bool histogram = false;
};

// Virtual seconds a batch match may last before it counts as unfinished.
inline constexpr double kBatchMatchBoundSeconds = 36000.0;

// Plays the batch and writes its lines; returns 0, or 4 when a match did not end.
int runBatch(const BatchOptions& options, std::ostream& out);

}  // namespace quorvana::sim
