/*
 * Keeps a start time and a count per key in one map, with each public call holding the mutex
 * throughout. Asking (retryAfter) changes nothing; counting is a separate call to record. An
 * expired window may linger in the map: retryAfter treats it as over, and it goes when record
 * restarts it, forget erases it or makeRoom sweeps it.
 */
#include "server/backend/AttemptLimiter.h"

#include <algorithm>
#include <vector>

namespace quorvana::server {

// At least one key, so makeRoom never takes the middle of an empty list.
AttemptLimiter::AttemptLimiter(int allowed, std::chrono::seconds window, std::size_t maxKeys)
    : allowed_(allowed), window_(window), maxKeys_(std::max<std::size_t>(1, maxKeys)) {}

std::chrono::seconds AttemptLimiter::retryAfter(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto found = windows_.find(key);
  if (found == windows_.end() || found->second.count < allowed_) return std::chrono::seconds(0);
  const auto end = found->second.start + window_;
  if (now >= end) return std::chrono::seconds(0);
  // Rounds up so that waiting the answered time outlasts the window: 1.2 seconds left answers 2.
  return std::max(std::chrono::seconds(1), std::chrono::ceil<std::chrono::seconds>(end - now));
}

void AttemptLimiter::record(const std::string& key, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  auto found = windows_.find(key);
  if (found == windows_.end()) {
    if (windows_.size() >= maxKeys_) makeRoom(now);
    // Starts at 0 because the shared increment below counts this attempt.
    found = windows_.emplace(key, Window{now, 0}).first;
  } else if (now >= found->second.start + window_) {
    found->second = Window{now, 0};
  }
  ++found->second.count;
}

void AttemptLimiter::forget(const std::string& key) {
  std::lock_guard lock(mutex_);
  windows_.erase(key);
}

void AttemptLimiter::makeRoom(Clock::time_point now) {
  std::erase_if(windows_, [&](const auto& entry) { return now >= entry.second.start + window_; });
  if (windows_.size() < maxKeys_) return;
  // Still full of live windows: drop the older half rather than grow without bound.
  std::vector<Clock::time_point> starts;
  starts.reserve(windows_.size());
  for (const auto& entry : windows_) starts.push_back(entry.second.start);
  auto middle = starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2);
  std::nth_element(starts.begin(), middle, starts.end());
  const auto cut = *middle;
  // With starts 1, 2, 3, 4 the cut is 3, so only 4 stays; windows with equal starts go together.
  std::erase_if(windows_, [&](const auto& entry) { return entry.second.start <= cut; });
}

}  // namespace quorvana::server
