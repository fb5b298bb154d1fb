/*
 * Plays batches of matches between computer players and prints one JSON line of measurements per
 * variant. A match runs either through the full engine, which yields its virtual length, or
 * through the rules core alone, which yields its number of turns; runBatch picks the path and
 * reports the figures that path supplies. Each match gets its own seed counted up from the batch's
 * first.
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
#include "app/device/BotDraws.h"
#include "app/sim/SimRunner.h"
#include "board/RulesVariant.h"
#include "match/GameGUIController.h"
#include "rules/ComputerMatch.h"
#include "state/PlayerObject.h"

namespace quorvana::sim {
namespace {

using Json = nlohmann::ordered_json;
constexpr double kBucketSeconds = 250.0;
constexpr float kBatchPlayerTime = 20.0f;  // the turn time a public room's computer lists are drawn for
constexpr double kBatchRollSeconds = 0.5;

}  // namespace

// Seats four computer players and steps the match until all have finished or the time bound is
// reached; ended tells which. The finishing order is read from device 0's controller, as the
// position of each finished player. Turns are not filled in here.
BatchMatch playEngineMatch(MyGameMode variant, std::uint64_t seed) {
  LocalMatchOptions options;
  options.mode = variant;
  options.seed = seed;
  options.step = kFrameSeconds;
  options.rollAnimationSeconds = kBatchRollSeconds;
  options.muteLogs = true;  // nobody reads a batch's lines
  LocalMatch match(std::vector<MatchSeat>(4, MatchSeat{true}), options);
  match.start();
  const double began = match.time();
  BatchMatch result;
  result.ended = match.runUntil([&] { return match.allFinished(); }, kBatchMatchBoundSeconds);
  result.virtualSeconds = match.time() - began;
  if (GameGUIController* gui = match.controller(match.device(0)))
    for (const auto& player : gui->playersFinished) result.order.push_back(gui->GetPlayerPosition(player->id));
  return result;
}

// Draws the computers' dice and delays from the seed up front, then lets the rules play them
// without a world or scenes. The virtual length is not filled in, which is why runBatch leaves
// lengths and histogram out for this path.
BatchMatch playCoreMatch(MyGameMode variant, std::uint64_t seed) {
  rules::ComputerDraws draws;
  generateBotMoves(seed, kBatchPlayerTime, draws.dice, draws.delays);
  rules::MatchSetup setup;
  setup.variant = rulesVariant(variant);
  const rules::ComputerTimings timings{kFrameSeconds, kBatchRollSeconds};
  const rules::ComputerMatchResult played = rules::playComputerMatch(setup, std::move(draws), timings);
  BatchMatch result;
  result.ended = played.ended;
  result.order = played.order;
  result.turns = played.turns;
  return result;
}

int runBatch(const BatchOptions& options, std::ostream& out) {
  std::vector<MyGameMode> variants{MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow};
  if (options.variant) variants = {*options.variant};
  int code = kExitOk;
  for (MyGameMode variant : variants) {
    std::vector<double> lengths;
    std::int64_t turns = 0;
    int unfinished = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < options.matches; ++i) {
      // Seed 7 with three matches plays seeds 7, 8 and 9, and every variant gets the same ones.
      const std::uint64_t seed = options.seed + static_cast<std::uint64_t>(i);
      const BatchMatch match = options.core ? playCoreMatch(variant, seed) : playEngineMatch(variant, seed);
      // Turns of unfinished matches count too, while lengths takes only matches that ended, so the
      // median isn't skewed by those cut off at the bound.
      turns += match.turns;
      if (match.ended)
        lengths.push_back(match.virtualSeconds);
      else
        ++unfinished;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::sort(lengths.begin(), lengths.end());
    Json line;
    line["variant"] = toString(variant);
    if (options.core) line["path"] = "core";
    line["matches"] = options.matches;
    line["seconds"] = std::round(seconds * 1000.0) / 1000.0;
    line["matchesPerSecond"] = seconds > 0.0 ? std::round(options.matches / seconds * 10.0) / 10.0 : 0.0;
    if (options.core) {
      line["turnsPerMatch"] = std::round(static_cast<double>(turns) / options.matches * 10.0) / 10.0;
      // Wall time spread over all turns: 2 seconds for 40000 turns gives 50000 ns.
      line["nsPerTurn"] = turns > 0 ? std::round(seconds * 1e9 / static_cast<double>(turns) * 10.0) / 10.0 : 0.0;
    } else {
      // Relies on the sort above. For an even count this is the upper of the two middle values:
      // with four lengths, the third.
      line["virtualSecondsMedian"] = lengths.empty() ? 0.0 : std::round(lengths[lengths.size() / 2] * 100.0) / 100.0;
    }
    if (unfinished > 0) {
      line["unfinished"] = unfinished;
      // Set by any variant with an unfinished match and not reset by later ones; the remaining
      // variants are still played.
      code = kExitDivergence;
    }
    if (options.histogram && !options.core) {
      std::map<int, int> buckets;
      // The cast cuts off the fraction: a length of 610 falls in bucket 2, printed as 500 to 750.
      // The map keeps buckets ascending, and empty ones don't appear.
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
