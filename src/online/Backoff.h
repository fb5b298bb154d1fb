#pragma once
// Delays between retries of a request that found no answer: each drawn at random below a
// bound of 1 s that doubles up to a cap (full jitter), so devices that failed together do not
// retry together.
#include <algorithm>

#include "platform/services/RetryJitter.h"

namespace quorvana {

class Backoff {
 public:
  explicit Backoff(double first = 1.0, double cap = 30.0) : first_(first), cap_(cap), bound_(first) {}
  // The delay before the next retry; each call doubles the bound of the one after.
  double next() {
    const double delay = fullJitter(bound_);
    bound_ = std::min(bound_ * 2.0, cap_);
    return delay;
  }
  void reset() { bound_ = first_; }

 private:
  double first_;
  double cap_;
  double bound_;
};

}  // namespace quorvana
