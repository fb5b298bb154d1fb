#pragma once
// Counters added to on the hot paths of many threads (the event loops above all). Each thread
// adds to slots of its own, with a plain load and store instead of a locked instruction and on
// cache lines no other thread writes; a read sums the slots of every thread that counted.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvana::server::net {

class ThreadCounters {
 public:
  explicit ThreadCounters(std::size_t slots);
  ThreadCounters(const ThreadCounters&) = delete;
  ThreadCounters& operator=(const ThreadCounters&) = delete;
  ~ThreadCounters();

  // Only the calling thread writes its slots, so the sum of a slot never loses an addition.
  void add(std::size_t slot, std::uint64_t amount) {
    std::atomic<std::uint64_t>& value = local()[slot / 8].values[slot % 8];
    value.store(value.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
  }
  // Wraps like the counter itself, so additions of negative amounts (as two's complement) work.
  std::uint64_t sum(std::size_t slot) const;

 private:
  struct alignas(64) Line {
    std::array<std::atomic<std::uint64_t>, 8> values{};
  };
  struct Shard {
    std::thread::id thread;
    std::unique_ptr<Line[]> lines;
  };
  // The slots of the last few sets of counters this thread used, by the set's number (never
  // reused, so an entry of a set that is gone can only go stale, never point to another set).
  struct CacheEntry {
    std::uint64_t owner;
    Line* lines;
  };
  // Zero before a thread's first use: owner 0 is no set's number.
  static inline thread_local std::array<CacheEntry, 4> cache_{};
  static inline thread_local std::size_t nextEvicted_ = 0;

  Line* local() {
    for (const CacheEntry& entry : cache_) {
      if (entry.owner == id_) return entry.lines;
    }
    return attach();
  }
  Line* attach();

  const std::uint64_t id_;
  const std::size_t lineCount_;
  mutable std::mutex mutex_;
  std::vector<Shard> shards_;
};

}  // namespace quorvana::server::net
