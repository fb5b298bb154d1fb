#pragma once
// Delays between retries of a request that found no answer: each drawn at random below a
// bound of 1 s that doubles up to a cap (full jitter), so devices that failed together do not
// retry together.
//
// Past the first few seconds a delay is also never longer than the delays before it put
// together. The bound doubles with every try, and a server that refuses at once gets many
// quick tries, so a bound counted by tries alone outgrows the outage: a 2 s restart could
// leave a device waiting 16 s more while the others have long met in their rooms. Held to
// the time already waited, a device comes back at most one outage (or `spread`) after the
// server did, and tries stay few, the waited time growing by half on average with each.
// `spread` keeps devices dropped together from coming back in the same instant after a
// short outage.
#include <algorithm>

#include "platform/services/RetryJitter.h"

namespace quorvana {

class Backoff {
 public:
  explicit Backoff(double first = 1.0, double cap = 30.0, double spread = 4.0)
      : first_(first), cap_(cap), spread_(spread), bound_(first) {}
  // The delay before the next retry; each call doubles the bound of the one after.
  double next() {
    const double delay = fullJitter(std::min(bound_, std::max(spread_, waited_)));
    bound_ = std::min(bound_ * 2.0, cap_);
    waited_ += delay;
    return delay;
  }
  // The doubling bound of the coming retry (its delay may be held shorter by the time waited).
  double bound() const { return bound_; }
  void reset() {
    bound_ = first_;
    waited_ = 0.0;
  }

 private:
  double first_;
  double cap_;
  double spread_;
  double bound_;
  double waited_ = 0.0;  // the delays drawn since the last reset
};

}  // namespace quorvana
