// Counters that each thread adds to on its own: the sums are exact however many threads count
// at once, and a thread that counts into more sets than it remembers keeps one set of slots.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "server/net/ThreadCounters.h"

namespace quorvana::testing {
namespace {

using server::net::ThreadCounters;

TEST(ThreadCounters, SumsOfManyThreadsAreExact) {
  ThreadCounters counters(10);  // two cache lines of slots
  constexpr int kThreads = 8;
  constexpr int kAdds = 20000;
  // Every thread and the reader start at once, so the threads take their slots and count
  // side by side instead of one after another as they are made.
  std::latch start(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kAdds; ++i) {
        counters.add(0, 1);
        counters.add(9, static_cast<std::uint64_t>(t));
      }
    });
  }
  // Reads while the others count see a growing sum, never more than the end.
  start.arrive_and_wait();
  std::uint64_t seen = 0;
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t now = counters.sum(0);
    EXPECT_GE(now, seen);
    EXPECT_LE(now, static_cast<std::uint64_t>(kThreads * kAdds));
    seen = now;
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counters.sum(0), static_cast<std::uint64_t>(kThreads * kAdds));
  EXPECT_EQ(counters.sum(9), static_cast<std::uint64_t>(kAdds * (kThreads * (kThreads - 1) / 2)));
  EXPECT_EQ(counters.sum(5), 0u);
}

TEST(ThreadCounters, AThreadUsingManySetsKeepsItsCounts) {
  // More sets than a thread remembers, used in turn: each keeps every addition, and one that
  // was forgotten and is used again adds to the slots it had.
  std::vector<std::unique_ptr<ThreadCounters>> sets;
  for (int i = 0; i < 9; ++i) sets.push_back(std::make_unique<ThreadCounters>(1));
  for (int round = 0; round < 3; ++round) {
    for (auto& set : sets) set->add(0, 2);
  }
  for (auto& set : sets) EXPECT_EQ(set->sum(0), 6u);
  // A set that is gone leaves no slot another set could take for its own.
  sets.erase(sets.begin());
  ThreadCounters fresh(1);
  fresh.add(0, 1);
  EXPECT_EQ(fresh.sum(0), 1u);
  for (auto& set : sets) EXPECT_EQ(set->sum(0), 6u);
}

TEST(ThreadCounters, NegativeAmountsWrapBackLikeAGauge) {
  ThreadCounters counters(1);
  counters.add(0, 5);
  std::thread([&] { counters.add(0, static_cast<std::uint64_t>(-3)); }).join();
  EXPECT_EQ(static_cast<std::int64_t>(counters.sum(0)), 2);
}

}  // namespace
}  // namespace quorvana::testing
