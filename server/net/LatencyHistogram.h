#pragma once
// A latency histogram with fixed buckets from 50 µs to 10 s, updated from any thread into that
// thread's own counters and rendered as a Prometheus histogram (cumulative buckets, sum, count).

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "server/net/ThreadCounters.h"

namespace quorvana::server::net {

class LatencyHistogram {
 public:
  static constexpr std::array<double, 16> kBounds{0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                  0.025,   0.05,   0.1,     0.25,   0.5,   1.0,    2.5,   10.0};

  void observe(std::chrono::steady_clock::duration elapsed);
  std::uint64_t count() const;
  // The HELP and TYPE lines and every sample of `name`.
  void render(std::string& text, std::string_view name, std::string_view help) const;

 private:
  // The buckets (the last one above every bound), then the sum of the observed nanoseconds.
  static constexpr std::size_t kSumSlot = kBounds.size() + 1;
  ThreadCounters counters_{kSumSlot + 1};
};

}  // namespace quorvana::server::net
