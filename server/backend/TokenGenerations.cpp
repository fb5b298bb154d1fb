#include "server/backend/TokenGenerations.h"

namespace quorvana::server {

std::optional<std::int64_t> TokenGenerations::current(const std::string& accountId) {
  std::uint64_t seen = 0;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = known_.find(std::string_view(accountId)); found != known_.end()) return found->second;
    seen = changes_;
  }
  const auto generation = store_.tokenGeneration(accountId);
  if (generation) remember(accountId, *generation, seen);
  return generation;
}

std::optional<std::int64_t> TokenGenerations::revoke(const std::string& accountId, bool alsoDevices) {
  forget(accountId);  // no reader keeps the old value while the store changes
  const auto generation = store_.revokeSessions(accountId, alsoDevices);
  forget(accountId);
  return generation;
}

void TokenGenerations::forget(const std::string& accountId) {
  std::lock_guard lock(mutex_);
  if (const auto found = known_.find(std::string_view(accountId)); found != known_.end()) known_.erase(found);
  ++changes_;
}

void TokenGenerations::remember(const std::string& accountId, std::int64_t generation, std::uint64_t seen) {
  std::lock_guard lock(mutex_);
  // A revocation since the read began may have made the value stale: leave it to the next read.
  if (changes_ != seen) return;
  if (known_.size() >= max_) known_.clear();
  known_.insert_or_assign(std::pmr::string(accountId, &pool_), generation);
}

}  // namespace quorvana::server
