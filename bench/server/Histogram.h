#pragma once
// Delivery latency of the load generator: one histogram per client loop, merged at the end.
// 1 us buckets up to 100 ms, then 1 ms buckets up to 10 s (beyond that counts as 10 s).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvana::bench {

struct Histogram {
  static constexpr std::int64_t kFineUs = 100000;
  static constexpr std::int64_t kCoarseMs = 10000;
  std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(kFineUs + kCoarseMs + 1, 0);
  std::uint64_t count = 0;
  std::int64_t maxUs = 0;

  static std::size_t bucket(std::int64_t us) {
    if (us < kFineUs) return static_cast<std::size_t>(std::max<std::int64_t>(us, 0));
    return static_cast<std::size_t>(kFineUs + std::min(us / 1000, kCoarseMs));
  }
  static double bucketUs(std::size_t index) {
    auto i = static_cast<std::int64_t>(index);
    return static_cast<double>(i < kFineUs ? i : (i - kFineUs) * 1000);
  }
  void add(std::int64_t us) {
    ++buckets[bucket(us)];
    ++count;
    maxUs = std::max(maxUs, us);
  }
  void merge(const Histogram& other) {
    for (std::size_t i = 0; i < buckets.size(); ++i) buckets[i] += other.buckets[i];
    count += other.count;
    maxUs = std::max(maxUs, other.maxUs);
  }
  double percentile(double p) const {
    const auto wanted = static_cast<std::uint64_t>(p * static_cast<double>(count));
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < buckets.size(); ++i) {
      seen += buckets[i];
      if (seen > wanted) return bucketUs(i);
    }
    return static_cast<double>(maxUs);
  }
};

}  // namespace quorvana::bench
