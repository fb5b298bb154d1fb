#include "server/backend/TokenGenerations.h"

namespace quorvana::server {

std::optional<std::int64_t> TokenGenerations::current(const std::string& accountId) {
  std::uint64_t seen = 0;
  {
    std::lock_guard lock(mutex_);
    if (const auto found = young_->known.find(std::string_view(accountId)); found != young_->known.end()) {
      return found->second;
    }
    if (const auto found = old_->known.find(std::string_view(accountId)); found != old_->known.end()) {
      const std::int64_t generation = found->second;
      old_->known.erase(found);
      young_->known.insert_or_assign(std::pmr::string(accountId, &young_->pool), generation);
      return generation;
    }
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
  for (Generation* generation : {young_.get(), old_.get()}) {
    if (const auto found = generation->known.find(std::string_view(accountId)); found != generation->known.end()) {
      generation->known.erase(found);
    }
  }
  ++changes_;
}

void TokenGenerations::turn(std::chrono::steady_clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - lastTurn_ < std::chrono::seconds(2)) return;
  lastTurn_ = now;
  turnLocked();
}

void TokenGenerations::turnLocked() {
  old_ = std::move(young_);
  young_ = std::make_unique<Generation>();
}

void TokenGenerations::remember(const std::string& accountId, std::int64_t generation, std::uint64_t seen) {
  std::lock_guard lock(mutex_);
  // A revocation since the read began may have made the value stale: leave it to the next read.
  if (changes_ != seen) return;
  if (young_->known.size() >= max_ / 2) turnLocked();
  young_->known.insert_or_assign(std::pmr::string(accountId, &young_->pool), generation);
}

}  // namespace quorvana::server
