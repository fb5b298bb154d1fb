#pragma once
// A world's mailbox: other threads post calls into it and the world runs them at the start of
// its next frame. Threads hold it weakly (World::mailbox), so a reply that arrives after its
// world is gone finds no mailbox, or a closed one, and is dropped; no teardown order is needed.
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvana {

class Mailbox {
 public:
  // Thread-safe; dropped once the mailbox is closed.
  void post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    if (!closed_) calls_.push_back(std::move(call));
  }
  std::vector<std::function<void()>> take() {
    std::lock_guard lock(mutex_);
    std::vector<std::function<void()>> out;
    out.swap(calls_);
    return out;
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return calls_.empty();
  }
  // Drops what waits and everything posted later.
  void close() {
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(calls_);
  }

 private:
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::function<void()>> calls_;
};

// Posts to the mailbox if it still exists.
inline void postTo(const std::weak_ptr<Mailbox>& mailbox, std::function<void()> call) {
  if (auto box = mailbox.lock()) box->post(std::move(call));
}

}  // namespace quorvana
