#pragma once
// The pause before each new connection attempt: `first` seconds, doubled after every failed
// attempt up to `longest`, back to `first` once a connection succeeds. So a client that keeps
// failing never retries in a tight loop, and one that was up starts again quickly.
#include <algorithm>

namespace quorvana {

struct ReconnectPolicy {
  double first = 1.0;
  double longest = 60.0;
};

class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(ReconnectPolicy policy = {}) : policy_(policy), next_(policy.first) {}

  // The pause before the coming attempt; the one after it is twice as long (up to the cap).
  double next() {
    const double pause = next_;
    next_ = std::min(next_ * 2.0, policy_.longest);
    return pause;
  }
  void reset() { next_ = policy_.first; }

 private:
  ReconnectPolicy policy_;
  double next_;
};

}  // namespace quorvana
