#pragma once
// One turn at a time per key (an account): callers of the same key take turns, at most
// `maxWaiting` of them wait, and a wait ends after `maxWait`. Used so that many logins of one
// account never hash in parallel: the hashing pool stays free for everyone else. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvana::server {

class TurnsPerKey {
 public:
  TurnsPerKey(std::size_t maxWaiting, std::chrono::milliseconds maxWait) : maxWaiting_(maxWaiting), maxWait_(maxWait) {}

  // Holds the key's turn for its lifetime, when it got one.
  class Turn {
   public:
    Turn(TurnsPerKey& turns, std::string key);
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn();
    bool held() const { return held_; }

   private:
    TurnsPerKey& turns_;
    std::string key_;
    bool held_ = false;
    bool counted_ = false;
  };

 private:
  struct Line {
    std::size_t present = 0;  // holding or waiting
    bool taken = false;
  };
  const std::size_t maxWaiting_;
  const std::chrono::milliseconds maxWait_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::unordered_map<std::string, Line> lines_;
};

}  // namespace quorvana::server
