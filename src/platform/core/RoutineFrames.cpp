#include "platform/core/RoutineFrames.h"

#include <new>
#include <vector>

namespace quorvana::routine_frames {
namespace {

constexpr std::size_t kGrain = 64;     // size classes: 64, 128, ... bytes
constexpr std::size_t kClasses = 32;   // frames up to 2 KiB are kept; larger ones go to the heap
constexpr std::size_t kKeepPerClass = 256;

// True once the thread's pool is gone (a world destroyed later at exit frees its frames
// straight to the heap); a plain flag, so it can still be read then.
thread_local bool poolClosed = false;

struct Pool {
  std::vector<void*> free[kClasses];
  ~Pool() {
    poolClosed = true;
    for (auto& list : free)
      for (void* frame : list) ::operator delete(frame);
  }
};

thread_local Pool pool;

// The thread's pool (made on first use), or nullptr once it is gone.
Pool* openPool() { return poolClosed ? nullptr : &pool; }

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* take(std::size_t size) {
  const std::size_t c = classOf(size);
  if (c >= kClasses) return ::operator new(size);
  Pool* p = openPool();
  if (!p || p->free[c].empty()) return ::operator new((c + 1) * kGrain);
  void* frame = p->free[c].back();
  p->free[c].pop_back();
  return frame;
}

void give(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t c = classOf(size);
  Pool* p = c < kClasses ? openPool() : nullptr;
  if (!p || p->free[c].size() >= kKeepPerClass) {
    ::operator delete(frame);
    return;
  }
  try {
    p->free[c].push_back(frame);
  } catch (...) {
    ::operator delete(frame);
  }
}

}  // namespace quorvana::routine_frames
