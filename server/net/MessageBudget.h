#pragma once
// What one connection may send in room events and chat messages: a token bucket that fills
// at `rate` tokens a second up to `burst`. A message costs one token plus one per whole KiB
// of its line, so big messages use the budget up sooner. Over budget a message is refused;
// a sender that goes on regardless (a whole burst's worth refused before it paused long
// enough for the bucket to fill again) is to be closed, so the sender pays for a flood and
// not its room-mates.

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace quorvana::server::net {

class MessageBudget {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Verdict { Accept, Refuse, Close };

  MessageBudget(double rate, double burst, Clock::time_point now = Clock::now())
      : rate_(rate), burst_(burst), tokens_(burst), last_(now) {}

  Verdict take(std::size_t bytes, Clock::time_point now = Clock::now()) {
    const double elapsed = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(burst_, tokens_ + std::max(0.0, elapsed) * rate_);
    if (tokens_ >= burst_) refused_ = 0.0;  // it paused: earlier refusals are forgiven
    const double cost = 1.0 + static_cast<double>(bytes / 1024);
    if (cost <= tokens_) {
      tokens_ -= cost;
      return Verdict::Accept;
    }
    refused_ += cost;
    return refused_ >= burst_ ? Verdict::Close : Verdict::Refuse;
  }

 private:
  double rate_;
  double burst_;
  double tokens_;
  Clock::time_point last_;
  double refused_ = 0.0;  // cost refused since the bucket was last full
};

}  // namespace quorvana::server::net
