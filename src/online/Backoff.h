#pragma once
// Delays between retries of a request that found no answer: 1 s, doubling up to a cap.
#include <algorithm>

namespace quorvana {

class Backoff {
 public:
  explicit Backoff(double first = 1.0, double cap = 30.0) : first_(first), cap_(cap), next_(first) {}
  // The delay before the next retry; each call doubles the one after.
  double next() {
    const double delay = next_;
    next_ = std::min(next_ * 2.0, cap_);
    return delay;
  }
  void reset() { next_ = first_; }

 private:
  double first_;
  double cap_;
  double next_;
};

}  // namespace quorvana
