#pragma once
// Failed joins of a room by name, counted per key (a connection, an account, a network
// address), so private-room codes cannot be guessed: a few failures a window are free (by
// default 3 a second); one more starts a pause during which every join by name is refused, and
// each pause is twice the one before (by default 1 s, 2 s, ... up to 5 minutes). The pauses
// shrink again after a quiet while. Thread-safe, bounded.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvana::server::net {

// Failures free within each window, and the first pause past them.
struct FailedJoinAllowance {
  int free = 3;
  std::chrono::seconds window{1};
  std::chrono::seconds firstPause{1};
};

class FailedJoinThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLongestPause{300};
  static constexpr std::chrono::seconds kForgiveAfter{600};  // no failure for so long: back to the start

  using Allowance = FailedJoinAllowance;

  explicit FailedJoinThrottle(std::size_t maxKeys = 200000, Allowance allowance = {})
      : maxKeys_(maxKeys), allowance_(allowance) {}

  // Zero when `key` may try now, else how long its pause still lasts.
  std::chrono::milliseconds wait(const std::string& key, Clock::time_point now = Clock::now());
  // Counts a failed join; true when it started a pause.
  bool failed(const std::string& key, Clock::time_point now = Clock::now());

 private:
  struct Entry {
    Clock::time_point windowStart;
    int inWindow = 0;
    int pauses = 0;  // pauses so far: the next lasts 2^pauses seconds
    Clock::time_point pausedUntil;
    Clock::time_point lastFailure;
  };

  const std::size_t maxKeys_;
  const Allowance allowance_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quorvana::server::net
