#pragma once
// The pause before each new connection attempt of a long-lived connection (chat): the same
// delays as every other retry of the client (Backoff: full jitter below a bound that doubles
// from `first` up to `longest`, held to the time already waited), back to `first` once a
// connection succeeds. So a client that keeps failing never retries in a tight loop, one that
// was up starts again quickly, and clients a server dropped together come back spread out.
#include "platform/services/Backoff.h"

namespace quorvana {

struct ReconnectPolicy {
  double first = 1.0;
  double longest = 60.0;
};

class ReconnectBackoff : public Backoff {
 public:
  explicit ReconnectBackoff(ReconnectPolicy policy = {}) : Backoff(policy.first, policy.longest) {}
};

}  // namespace quorvana
