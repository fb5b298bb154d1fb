#pragma once
// The set of live connections, so that a shutdown can close every one of them and the
// connection limit can be enforced.

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace quorvana::server::net {

class Closable {
 public:
  virtual ~Closable() = default;
  // Begins a clean close for shutdown (WebSocket: close 1001). Thread-safe.
  virtual void shutdown() = 0;
  // Ends the connection now, its close answered or not (the shutdown's time is up). Thread-safe.
  virtual void cutOff() = 0;
};

class ConnectionTracker {
 public:
  std::uint64_t nextId() {
    std::lock_guard lock(mutex_);
    return ++lastId_;
  }
  void add(std::uint64_t id, std::weak_ptr<Closable> connection) {
    std::lock_guard lock(mutex_);
    live_[id] = std::move(connection);
  }
  void remove(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    live_.erase(id);
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return live_.size();
  }
  void shutdownAll() {
    forEach([](Closable& connection) { connection.shutdown(); });
  }
  void cutOffAll() {
    forEach([](Closable& connection) { connection.cutOff(); });
  }

 private:
  template <class Action>
  void forEach(Action action) {
    std::unordered_map<std::uint64_t, std::weak_ptr<Closable>> live;
    {
      std::lock_guard lock(mutex_);
      live = live_;
    }
    for (auto& [id, weak] : live) {
      if (auto connection = weak.lock()) action(*connection);
    }
  }

  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::weak_ptr<Closable>> live_;
  std::uint64_t lastId_ = 0;
};

}  // namespace quorvana::server::net
