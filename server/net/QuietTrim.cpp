/*
 * Tells a loop on each sweep whether a trim is due; trimmed() must follow each trim, or due()
 * keeps reporting the same one.
 */
#include "server/net/QuietTrim.h"

namespace quorvana::server::net {

std::optional<QuietTrim::Clock::time_point> QuietTrim::due(std::uint64_t closes, bool quiet, Clock::time_point now) {
  if (closes != closesSeen_) {
    closesSeen_ = closes;
    closedSinceTrim_ = true;
    lastChange_ = now;
    followUpAt_.reset();
    return std::nullopt;
  }
  if (!quiet) {
    // Busy again: the quiet time starts over.
    if (closedSinceTrim_) lastChange_ = now;
    if (followUpAt_) followUpAt_ = now + followUp_;
    return std::nullopt;
  }
  // With a settle of 5 s and the last change at 10 s, sweeps from 15 s on return 15 s.
  if (closedSinceTrim_ && now - lastChange_ >= settle_) return lastChange_ + settle_;
  if (followUpAt_ && now >= *followUpAt_) return *followUpAt_;
  return std::nullopt;
}

void QuietTrim::trimmed(Clock::time_point now) {
  // Only a trim after closes books a follow-up, so the follow-up ends the series.
  if (closedSinceTrim_) {
    closedSinceTrim_ = false;
    followUpAt_ = now + followUp_;
  } else {
    followUpAt_.reset();
  }
}

}  // namespace quorvana::server::net
