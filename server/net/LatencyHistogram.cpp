#include "server/net/LatencyHistogram.h"

#include <cstdio>

#include "server/net/PrometheusText.h"

namespace quorvana::server::net {

void LatencyHistogram::observe(std::chrono::steady_clock::duration elapsed) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  const double seconds = static_cast<double>(nanos) / 1e9;
  std::size_t bucket = 0;
  while (bucket < kBounds.size() && seconds > kBounds[bucket]) ++bucket;
  buckets_[bucket].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  sumNanos_.fetch_add(static_cast<std::uint64_t>(nanos < 0 ? 0 : nanos), std::memory_order_relaxed);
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
    cumulative += buckets_[i].load(std::memory_order_relaxed);
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g", kBounds[i]);
    append("_bucket", std::string("{le=\"") + bound + "\"}", std::to_string(cumulative));
  }
  cumulative += buckets_[kBounds.size()].load(std::memory_order_relaxed);
  append("_bucket", "{le=\"+Inf\"}", std::to_string(cumulative));
  char sum[32];
  std::snprintf(sum, sizeof sum, "%.9f", static_cast<double>(sumNanos_.load(std::memory_order_relaxed)) / 1e9);
  append("_sum", "", sum);
  append("_count", "", std::to_string(cumulative));
}

}  // namespace quorvana::server::net
