#pragma once
// A latency histogram with fixed buckets from 50 µs to 10 s, updated lock-free from any
// thread and rendered as a Prometheus histogram (cumulative buckets, sum, count).

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvana::server::net {

class LatencyHistogram {
 public:
  static constexpr std::array<double, 16> kBounds{0.00005, 0.0001, 0.00025, 0.0005, 0.001, 0.0025, 0.005, 0.01,
                                                  0.025,   0.05,   0.1,     0.25,   0.5,   1.0,    2.5,   10.0};

  void observe(std::chrono::steady_clock::duration elapsed);
  std::uint64_t count() const { return count_.load(std::memory_order_relaxed); }
  // The HELP and TYPE lines and every sample of `name`.
  void render(std::string& text, std::string_view name, std::string_view help) const;

 private:
  std::array<std::atomic<std::uint64_t>, kBounds.size() + 1> buckets_{};  // the last: above every bound
  std::atomic<std::uint64_t> count_{0};
  std::atomic<std::uint64_t> sumNanos_{0};
};

}  // namespace quorvana::server::net
