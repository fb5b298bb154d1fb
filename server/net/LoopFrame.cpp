#include "server/net/LoopFrame.h"

namespace quorvana::server::net {

namespace {
// A frame that grew past this (a big notice) is not kept at that size.
constexpr std::size_t kKeptFrameBytes = 1024;
// Free frames a quiet pool keeps.
constexpr std::size_t kKeptWhenQuiet = 64;
// Free frames a busy pool keeps at most.
constexpr std::size_t kKeptMax = 65536;
}  // namespace

FramePool::~FramePool() {
  for (PooledFrame* frame : free_) delete frame;
}

PooledFrame* FramePool::make() {
  auto* frame = new PooledFrame;
  frame->pool = this;
  return frame;
}

void FramePool::give(PooledFrame* frame) {
  if (free_.size() >= kKeptMax) {
    delete frame;
    return;
  }
  if (frame->text.capacity() > kKeptFrameBytes) std::string().swap(frame->text);
  free_.push_back(frame);
}

void FramePool::trim() {
  while (free_.size() > kKeptWhenQuiet) {
    delete free_.back();
    free_.pop_back();
  }
  if (free_.empty()) std::vector<PooledFrame*>().swap(free_);
  else free_.shrink_to_fit();
}

}  // namespace quorvana::server::net
