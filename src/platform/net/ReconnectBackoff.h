#pragma once
// The pause before each new connection attempt: drawn at random below a bound of `first`
// seconds (full jitter), the bound doubled after every failed attempt up to `longest` and back
// to `first` once a connection succeeds. So a client that keeps failing never retries in a
// tight loop, one that was up starts again quickly, and clients a server dropped together
// come back spread out.
#include <algorithm>

#include "platform/services/RetryJitter.h"

namespace quorvana {

struct ReconnectPolicy {
  double first = 1.0;
  double longest = 60.0;
};

class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(ReconnectPolicy policy = {}) : policy_(policy), bound_(policy.first) {}

  // The pause before the coming attempt; the bound of the one after it is twice as long (up
  // to the cap).
  double next() {
    const double pause = fullJitter(bound_);
    bound_ = std::min(bound_ * 2.0, policy_.longest);
    return pause;
  }
  // The longest pause the coming attempt may get.
  double bound() const { return bound_; }
  void reset() { bound_ = policy_.first; }

 private:
  ReconnectPolicy policy_;
  double bound_;
};

}  // namespace quorvana
