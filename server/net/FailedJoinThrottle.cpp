/*
 * Counts failures per key in a map and tells how long a key must hold off. failed() creates and
 * changes the entries while wait() only reads them, so a caller asks wait() before an attempt and
 * reports to failed() after one that went wrong. One mutex guards the map in both.
 */
#include "server/net/FailedJoinThrottle.h"

#include <algorithm>

namespace quorvana::server::net {

std::chrono::milliseconds FailedJoinThrottle::wait(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = entries_.find(key);
  if (found == entries_.end() || now >= found->second.pausedUntil) return std::chrono::milliseconds(0);
  return std::max(std::chrono::milliseconds(1),
                  std::chrono::ceil<std::chrono::milliseconds>(found->second.pausedUntil - now));
}

bool FailedJoinThrottle::failed(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    if (entries_.size() >= maxKeys_) {
      std::erase_if(entries_, [&](const auto& entry) { return now - entry.second.lastFailure >= kForgiveAfter; });
      // Still full of live entries: keep the ones that are paused, so no guesser is let off.
      if (entries_.size() >= maxKeys_) std::erase_if(entries_, [&](const auto& e) { return now >= e.second.pausedUntil; });
    }
    found = entries_.emplace(key, Entry{now, 0, 0, now, now}).first;
  }
  Entry& entry = found->second;
  if (now - entry.lastFailure >= kForgiveAfter) entry.pauses = 0;
  entry.lastFailure = now;
  if (now - entry.windowStart >= allowance_.window) {
    entry.windowStart = now;
    entry.inWindow = 0;
  }
  if (++entry.inWindow <= allowance_.free) return false;
  // Doubles with each pause: from a first pause of 1 s, pauses = 3 gives 8 s, and pauses = 9 gives
  // 512 s, cut to 300 s. The cap of 20 keeps the shift within range however long the failures go
  // on.
  const auto pause = std::min<std::chrono::seconds>(kLongestPause, allowance_.firstPause * (std::int64_t{1} << std::min(entry.pauses, 20)));
  entry.pausedUntil = now + pause;
  ++entry.pauses;
  // The pause is a fresh start: the next window begins when it ends.
  entry.windowStart = entry.pausedUntil;
  entry.inWindow = 0;
  return true;
}

}  // namespace quorvana::server::net
