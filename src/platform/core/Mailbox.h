#pragma once
// A world's mailbox: other threads post calls into it and the world runs them at the start of
// its next frame. Threads hold it weakly (World::mailbox), so a reply that arrives after its
// world is gone finds no mailbox, or a closed one, and is dropped; no teardown order is needed.
#include <atomic>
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
    if (closed_) return;
    calls_.push_back(std::move(call));
    waiting_.store(true, std::memory_order_release);
  }
  std::vector<std::function<void()>> take() {
    std::vector<std::function<void()>> out;
    if (!waiting_.load(std::memory_order_acquire)) return out;  // the world's every frame: no lock then
    std::lock_guard lock(mutex_);
    out.swap(calls_);
    waiting_.store(false, std::memory_order_relaxed);
    return out;
  }
  bool empty() const { return !waiting_.load(std::memory_order_acquire); }
  // Drops what waits and everything posted later.
  void close() {
    std::vector<std::function<void()>> dropped;
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(calls_);
    waiting_.store(false, std::memory_order_relaxed);
  }

 private:
  mutable std::mutex mutex_;
  bool closed_ = false;
  std::vector<std::function<void()>> calls_;
  std::atomic<bool> waiting_ = false;  // calls_ is not empty (written under mutex_)
};

// Posts to the mailbox if it still exists.
inline void postTo(const std::weak_ptr<Mailbox>& mailbox, std::function<void()> call) {
  if (auto box = mailbox.lock()) box->post(std::move(call));
}

}  // namespace quorvana
