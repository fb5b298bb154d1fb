/*
 * Stores log lines in order, passing each to the sink first, and answers exact, prefix and
 * substring queries by scanning what is still kept.
 */
#include "platform/core/Log.h"

#include <algorithm>

namespace quorvana {

void Log::write(std::string line) {
  if (muted_) return;
  if (sink_) sink_(line);
  if (maxLines_ != 0 && lines_.size() >= maxLines_) {
    // Dropping the older half at once avoids shifting the whole vector on every write at the cap:
    // with a cap of 4, the fifth line leaves three.
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines_.size() / 2));
  }
  lines_.push_back(std::move(line));
}

bool Log::has(std::string_view line) const { return count(line) > 0; }

bool Log::hasPrefix(std::string_view prefix) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

std::size_t Log::count(std::string_view line) const {
  return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

std::size_t Log::countContaining(std::string_view text) const {
  return static_cast<std::size_t>(
      std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

}  // namespace quorvana
