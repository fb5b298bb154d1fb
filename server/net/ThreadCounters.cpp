#include "server/net/ThreadCounters.h"

namespace quorvana::server::net {

namespace {

std::uint64_t nextCountersId() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

ThreadCounters::ThreadCounters(std::size_t slots) : id_(nextCountersId()), lineCount_((slots + 7) / 8) {}

ThreadCounters::~ThreadCounters() = default;

ThreadCounters::Line* ThreadCounters::attach() {
  Line* lines = nullptr;
  {
    std::lock_guard lock(mutex_);
    // A thread that fell out of its cache finds its slots again; a new thread with the id of one
    // that ended takes over that one's slots, which nobody writes any more.
    const auto self = std::this_thread::get_id();
    for (Shard& shard : shards_) {
      if (shard.thread == self) lines = shard.lines.get();
    }
    if (!lines) {
      shards_.push_back(Shard{self, std::make_unique<Line[]>(lineCount_)});
      lines = shards_.back().lines.get();
    }
  }
  cache_[nextEvicted_] = CacheEntry{id_, lines};
  nextEvicted_ = (nextEvicted_ + 1) % cache_.size();
  return lines;
}

std::uint64_t ThreadCounters::sum(std::size_t slot) const {
  std::lock_guard lock(mutex_);
  std::uint64_t total = 0;
  for (const Shard& shard : shards_) total += shard.lines[slot / 8].values[slot % 8].load(std::memory_order_relaxed);
  return total;
}

}  // namespace quorvana::server::net
