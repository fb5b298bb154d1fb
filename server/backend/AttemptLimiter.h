#pragma once
// Counts attempts per key (an e-mail, an address) in fixed windows and tells when a key has
// used up its allowance. Thread-safe. Memory stays bounded: past `maxKeys` keys, expired
// windows are swept, and if that is not enough the oldest windows are dropped.

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvana::server {

class AttemptLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  AttemptLimiter(int allowed, std::chrono::seconds window, std::size_t maxKeys = 100000);

  // Zero when `key` may try now, else how long until its window ends (at least one second).
  std::chrono::seconds retryAfter(const std::string& key, Clock::time_point now = Clock::now());
  void record(const std::string& key, Clock::time_point now = Clock::now());
  void forget(const std::string& key);

 private:
  struct Window {
    Clock::time_point start;
    int count = 0;
  };
  void makeRoom(Clock::time_point now);

  const int allowed_;
  const std::chrono::seconds window_;
  const std::size_t maxKeys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace quorvana::server
