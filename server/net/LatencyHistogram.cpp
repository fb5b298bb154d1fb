/*
 * observe() adds to one bucket and to a sum in nanoseconds; render() adds the buckets up into the
 * cumulative form Prometheus expects and turns the sum into seconds.
 */
#include "server/net/LatencyHistogram.h"

#include <cstdio>

#include "server/net/PrometheusText.h"

namespace quorvana::server::net {

void LatencyHistogram::observe(std::chrono::steady_clock::duration elapsed) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  const double seconds = static_cast<double>(nanos) / 1e9;
  // Bounds are inclusive, as "le" demands: exactly 0.0001 s lands in bucket 1, and 12 s passes all
  // 16 bounds into bucket 16.
  std::size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) ++bucket;
  counters_.add(bucket, 1);
  // The sum is unsigned, so a negative duration adds zero instead of wrapping to a huge value.
  counters_.add(kSumSlot, static_cast<std::uint64_t>(nanos < 0 ? 0 : nanos));
}

std::uint64_t LatencyHistogram::count() const {
  std::uint64_t total = 0;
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
  // The same total serves +Inf and _count, so the two agree even when other threads observe during
  // the rendering.
  append("_bucket", "{le=\"+Inf\"}", std::to_string(cumulative));
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.9f", static_cast<double>(counters_.sum(kSumSlot)) / 1e9);
  append("_sum", "", sum);
  append("_count", "", std::to_string(cumulative));
}

}  // namespace quorvana::server::net
