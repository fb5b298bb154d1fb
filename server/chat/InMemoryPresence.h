/*
 * Keeps the latest status of each user in a hash map guarded by one mutex, so calls may come from
 * several threads. Clearing erases the entry, and a lookup that finds no entry answers kOffline.
 */
#pragma once
// Presence of one server process.

#include <mutex>
#include <unordered_map>

#include "server/chat/Presence.h"

namespace quorvana::server::chat {

class InMemoryPresence final : public Presence {
 public:
  void setStatus(const std::string& user, int status) override {
    std::lock_guard lock(mutex_);
    statuses_[user] = status;
  }
  int status(const std::string& user) const override {
    std::lock_guard lock(mutex_);
    auto it = statuses_.find(user);
    return it == statuses_.end() ? kOffline : it->second;
  }
  void clear(const std::string& user) override {
    std::lock_guard lock(mutex_);
    statuses_.erase(user);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, int> statuses_;
};

}  // namespace quorvana::server::chat
