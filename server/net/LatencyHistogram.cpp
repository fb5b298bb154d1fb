/*
 * Sorts each duration into one bucket and adds it to a running sum, both in per-thread counters.
 * The buckets are stored separately; render() makes them cumulative only when the text is written,
 * which keeps observe() cheap.
 */
#include "server/net/LatencyHistogram.h"

#include <algorithm>
#include <cstdio>

#include "server/net/PrometheusText.h"

namespace quorvana::server::net {

namespace {
// The bounds in nanoseconds, so an observation compares integers.
constexpr auto kBoundNanos = [] {
  std::array<std::int64_t, LatencyHistogram::kBounds.size()> nanos{};
  for (std::size_t i = 0; i < nanos.size(); ++i) {
    // Adding 0.5 rounds to the nearest integer, so a product just under 50000 doesn't become
    // 49999.
    nanos[i] = static_cast<std::int64_t>(LatencyHistogram::kBounds[i] * 1e9 + 0.5);
  }
  return nanos;
}();
}  // namespace

void LatencyHistogram::observe(std::chrono::steady_clock::duration elapsed) {
  const std::int64_t nanos = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
  // A bound belongs to its own bucket, as "le" demands: 50 µs goes to bucket 0, 60 µs to bucket 1.
  // Above 10 s the loop ends at 16, the overflow bucket.
  std::size_t bucket = 0;
  while (bucket < kBoundNanos.size() && nanos > kBoundNanos[bucket]) ++bucket;
  counters_.add(bucket, 1);
  counters_.add(kSumSlot, static_cast<std::uint64_t>(nanos));
}

std::uint64_t LatencyHistogram::count() const {
  std::uint64_t total = 0;
  // Stops before kSumSlot, which holds nanoseconds and not a count.
  for (std::size_t bucket = 0; bucket < kSumSlot; ++bucket) total += counters_.sum(bucket);
  return total;
}

void LatencyHistogram::render(std::string& text, std::string_view name, std::string_view help) const {
  auto append = [&](std::string_view suffix, std::string_view labels, const std::string& value) {
    text += name;
    text += suffix;
    text += labels;
    text += ' ';
    text += value;
    text += '\n';
  };
  appendHelpAndType(text, name, "histogram", help);
  std::uint64_t cumulative = 0;
  for (std::size_t i = 0; i < kBounds.size(); ++i) {
    cumulative += counters_.sum(i);
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", kBounds[i]);
    append("_bucket", std::string("{le=\"") + bound + "\"}", std::to_string(cumulative));
  }
  cumulative += counters_.sum(kBounds.size());
  append("_bucket", "{le=\"+Inf\"}", std::to_string(cumulative));
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.9f", static_cast<double>(counters_.sum(kSumSlot)) / 1e9);
  append("_sum", "", sum);
  // Reuses the +Inf total instead of calling count(), so the two agree even if other threads
  // observe meanwhile.
  append("_count", "", std::to_string(cumulative));
}

}  // namespace quorvana::server::net
