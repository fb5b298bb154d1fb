#pragma once
// Outgoing messages of the hot path, taken from their event loop's pool: the fan-out of one
// event shares one encoded buffer among its recipients with a plain (not atomic) count, since
// a frame never leaves the loop that made it. Frames sent across loops use Frame instead.

#include <string>
#include <string_view>
#include <vector>

namespace quorvana::server::net {

class FramePool;

struct PooledFrame {
  std::string text;
  int refs = 0;
  FramePool* pool = nullptr;
};

// One holder of a pooled frame; the last one gives it back to its pool.
class FrameRef {
 public:
  FrameRef() = default;
  explicit FrameRef(PooledFrame* frame) : frame_(frame) {
    if (frame_) ++frame_->refs;
  }
  FrameRef(const FrameRef& other) : FrameRef(other.frame_) {}
  FrameRef(FrameRef&& other) noexcept : frame_(other.frame_) { other.frame_ = nullptr; }
  FrameRef& operator=(FrameRef other) noexcept {
    std::swap(frame_, other.frame_);
    return *this;
  }
  ~FrameRef() { reset(); }

  void reset();
  explicit operator bool() const { return frame_ != nullptr; }
  std::string& text() { return frame_->text; }
  std::string_view view() const { return frame_->text; }

 private:
  PooledFrame* frame_ = nullptr;
};

// The free frames of one loop. Not thread-safe: one loop takes and gives.
class FramePool {
 public:
  FramePool() = default;
  FramePool(const FramePool&) = delete;
  FramePool& operator=(const FramePool&) = delete;
  ~FramePool();

  // An empty frame with one holder.
  FrameRef take();
  // Frees what the pool keeps beyond a few (the server went quiet).
  void trim();
  std::size_t kept() const { return free_.size(); }

 private:
  friend class FrameRef;
  PooledFrame* make();
  void give(PooledFrame* frame);

  std::vector<PooledFrame*> free_;
};

// Inline: it is taken once per relayed event.
inline FrameRef FramePool::take() {
  PooledFrame* frame;
  if (free_.empty()) {
    frame = make();
  } else {
    frame = free_.back();
    free_.pop_back();
  }
  frame->text.clear();
  return FrameRef(frame);
}

inline void FrameRef::reset() {
  if (frame_ && --frame_->refs == 0) frame_->pool->give(frame_);
  frame_ = nullptr;
}

}  // namespace quorvana::server::net
