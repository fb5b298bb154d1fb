/*
 * Measures how fast whole matches of four computer players run and how long they last in virtual
 * time. For each variant runBatch plays the matches through playOne, collects the lengths of those
 * that ended and writes one JSON line. Two clocks are involved: the steady clock for the speed,
 * the match's own clock for the lengths.
 */
#include "app/sim/SimBatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/LocalMatch.h"
#include "app/sim/SimRunner.h"

namespace quorvana::sim {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kBucketSeconds = 250.0;

// One whole match; its virtual length, or nothing when it did not end within the bound.
std::optional<double> playOne(MyGameMode variant, std::uint64_t seed) {
  LocalMatchOptions options;
  options.mode = variant;
  options.seed = seed;
  options.step = kFrameSeconds;
  options.rollAnimationSeconds = 0.5;
  options.muteLogs = true;  // nobody reads a batch's lines
  LocalMatch match(std::vector<MatchSeat>(4, MatchSeat{true}), options);
  match.start();
  const double began = match.time();
  // A match that reaches the bound gives no length at all, so it cannot distort the median or the
  // histogram; runBatch counts it as unfinished.
  if (!match.runUntil([&] { return match.allFinished(); }, kBatchMatchBoundSeconds)) return std::nullopt;
  return match.time() - began;
}

}  // namespace

int runBatch(const BatchOptions& options, std::ostream& out) {
  std::vector<MyGameMode> variants{MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow};
  if (options.variant) variants = {*options.variant};
  int code = kExitOk;
  for (MyGameMode variant : variants) {
    std::vector<double> lengths;
    int unfinished = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < options.matches; ++i) {
      // Each variant starts again from the same seed, so the variants are compared on the same
      // series.
      if (auto length = playOne(variant, options.seed + static_cast<std::uint64_t>(i)))
        lengths.push_back(*length);
      else
        ++unfinished;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::sort(lengths.begin(), lengths.end());
    Json line;
    line["variant"] = toString(variant);
    line["matches"] = options.matches;
    line["seconds"] = std::round(seconds * 1000.0) / 1000.0;
    line["matchesPerSecond"] = seconds > 0.0 ? std::round(options.matches / seconds * 10.0) / 10.0 : 0.0;
    // Relies on the sort above. For an even count this is the upper of the two middle values: of 4
    // lengths it takes the third.
    line["virtualSecondsMedian"] = lengths.empty() ? 0.0 : std::round(lengths[lengths.size() / 2] * 100.0) / 100.0;
    if (unfinished > 0) {
      line["unfinished"] = unfinished;
      // One unfinished match sets the code for the whole batch, but the remaining variants are
      // still played and written.
      code = kExitDivergence;
    }
    if (options.histogram) {
      std::map<int, int> buckets;
      // A length of 620 s falls in bucket 2, written as 500 to 750. Buckets without a match are
      // left out, and the map keeps the others in ascending order.
      for (double length : lengths) ++buckets[static_cast<int>(length / kBucketSeconds)];
      Json histogram = Json::array();
      for (const auto& [bucket, count] : buckets)
        histogram.push_back({{"from", bucket * kBucketSeconds}, {"to", (bucket + 1) * kBucketSeconds}, {"matches", count}});
      line["histogram"] = histogram;
    }
    out << line.dump() << "\n";
  }
  return code;
}

}  // namespace quorvana::sim
