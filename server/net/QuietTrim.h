#pragma once
// When a loop gives memory back after connections left. Not while they are still leaving:
// once the loop has seen no new close and been quiet for `settle`, and once more `followUp`
// after that, for what the last of them still held then (rooms and handlers let go of their
// part a little after the close, some of it on other threads). Loop only.

#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvana::server::net {

class QuietTrim {
 public:
  using Clock = std::chrono::steady_clock;

  QuietTrim(std::chrono::milliseconds settle, std::chrono::milliseconds followUp)
      : settle_(settle), followUp_(followUp) {}

  // One sweep of the loop: `closes` counts the loop's closes so far, `quiet` says whether the
  // loop wrote little since the previous sweep. The time from which a trim is due, if one is.
  std::optional<Clock::time_point> due(std::uint64_t closes, bool quiet, Clock::time_point now);
  // The due trim was done (by this loop or, after it was due, by another).
  void trimmed(Clock::time_point now);

 private:
  std::chrono::milliseconds settle_;
  std::chrono::milliseconds followUp_;
  std::uint64_t closesSeen_ = 0;
  bool closedSinceTrim_ = false;
  Clock::time_point lastChange_{};
  std::optional<Clock::time_point> followUpAt_;
};

}  // namespace quorvana::server::net
