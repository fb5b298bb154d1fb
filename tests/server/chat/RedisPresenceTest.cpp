// Presence shared through a throwaway redis-server by two nodes: a status set through one is
// read and heard through the other, a user stays online while any node holds him, and the
// users of a node that died (its lease gone) go offline and their friends hear of it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "server/chat/RedisPresence.h"
#include "support/RedisServer.h"

namespace quorvana::server::chat {
namespace {

using namespace std::chrono_literals;

// What one node's listener heard, waited for with a bound.
struct Heard {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, int>> changes;

  void add(const std::string& user, int status) {
    std::lock_guard lock(mutex);
    changes.emplace_back(user, status);
    changed.notify_all();
  }
  bool waitFor(const std::string& user, int status, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, bound, [&] {
      for (const auto& change : changes) {
        if (change.first == user && change.second == status) return true;
      }
      return false;
    });
  }
};

TEST(RedisPresence, StatusesAreSharedAndADeadNodesUsersGoOffline) {
  testing::RedisServer redis;
  const std::string why = redis.start();
  ASSERT_TRUE(why.empty()) << why;
  constexpr auto kLease = 1000ms;
  redis::RedisNode nodeA(redis.address(), "ws://127.0.0.1:1", kLease);
  auto nodeB = std::make_unique<redis::RedisNode>(redis.address(), "ws://127.0.0.1:2", kLease);
  std::string error;
  ASSERT_TRUE(nodeA.start(error)) << error;
  ASSERT_TRUE(nodeB->start(error)) << error;
  RedisPresence a(nodeA);
  auto b = std::make_unique<RedisPresence>(*nodeB);
  Heard heardByA;
  a.onRemoteChange([&](const std::string& user, int status) { heardByA.add(user, status); });
  for (int i = 0; i < 200 && !(a.listening() && b->listening()); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(a.listening() && b->listening());

  EXPECT_EQ(a.status("ann"), kOffline) << "never seen";
  b->setStatus("ann", 2);
  EXPECT_EQ(a.status("ann"), 2);
  EXPECT_TRUE(heardByA.waitFor("ann", 2, 2000ms));
  a.setStatus("ann", 3);  // ann has a connection on each node now
  b->clear("ann");
  EXPECT_EQ(a.status("ann"), 3) << "still held by node A";
  a.clear("ann");
  EXPECT_EQ(b->status("ann"), kOffline);
  {
    std::lock_guard lock(heardByA.mutex);
    for (const auto& change : heardByA.changes) EXPECT_NE(change.second, 3) << "a node does not hear itself";
  }

  // Node B dies with bob online: its lease goes, its entries stay behind in Redis.
  b->setStatus("bob", 2);
  ASSERT_TRUE(heardByA.waitFor("bob", 2, 2000ms));
  b.reset();
  nodeB.reset();
  EXPECT_EQ(a.status("bob"), kOffline) << "a dead node's users are not online";
  EXPECT_TRUE(heardByA.waitFor("bob", kOffline, 3 * kLease)) << "the friends of a dead node's users hear them go";
}

}  // namespace
}  // namespace quorvana::server::chat
