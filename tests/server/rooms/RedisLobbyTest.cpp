// The lobby shared through Redis, with two nodes on one throwaway redis-server: names are
// unique across nodes, each node lists and finds the other's rooms and knows where they live,
// searches on both nodes at once meet, and a node whose lease ran out leaves no room behind.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <thread>

#include "server/redis/RedisConnection.h"
#include "server/redis/RedisNode.h"
#include "server/rooms/RedisLobby.h"
#include "server/rooms/RoomDirectory.h"
#include "support/RedisServer.h"

namespace quorvana::server::rooms {
namespace {

constexpr const char* kVersion = "1.4";

RoomListing listing(const std::string& name, int players, int maxPlayers, Properties lobby = {}) {
  RoomListing room;
  room.name = name;
  room.playerCount = players;
  room.maxPlayers = maxPlayers;
  room.lobbyProperties = std::move(lobby);
  return room;
}

class RedisLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = redis_.start();
    ASSERT_TRUE(why.empty()) << why;
    nodeA_ = std::make_unique<redis::RedisNode>(redis_.address(), "ws://127.0.0.1:1001", std::chrono::milliseconds(3000));
    nodeB_ = std::make_unique<redis::RedisNode>(redis_.address(), "ws://127.0.0.1:1002", std::chrono::milliseconds(3000));
    std::string error;
    ASSERT_TRUE(nodeA_->start(error)) << error;
    ASSERT_TRUE(nodeB_->start(error)) << error;
    a_ = std::make_unique<RedisLobby>(*nodeA_);
    b_ = std::make_unique<RedisLobby>(*nodeB_);
  }

  testing::RedisServer redis_;
  std::unique_ptr<redis::RedisNode> nodeA_, nodeB_;
  std::unique_ptr<RedisLobby> a_, b_;
};

TEST_F(RedisLobbyTest, NamesListingsAndTheDirectoryAreSharedByEveryNode) {
  ASSERT_TRUE(a_->claim(kVersion, "alpha"));
  EXPECT_FALSE(b_->claim(kVersion, "alpha")) << "a name is unique across nodes";
  EXPECT_TRUE(b_->claim("2.0", "alpha")) << "versions never share names";
  EXPECT_TRUE(b_->list(kVersion).empty()) << "a claimed room is listed from its first publish on";

  a_->publish(kVersion, listing("alpha", 1, 2, {{"m", std::string("Classic")}, {"s", 500}}));
  ASSERT_EQ(b_->list(kVersion).size(), 1u);
  EXPECT_EQ(b_->list(kVersion)[0], listing("alpha", 1, 2, {{"m", std::string("Classic")}, {"s", 500}}));
  EXPECT_EQ(b_->nodeOf(kVersion, "alpha"), "ws://127.0.0.1:1001/rooms");
  EXPECT_EQ(a_->nodeOf(kVersion, "alpha"), "") << "a node's own room needs no redirect";
  EXPECT_EQ(b_->nodeOf(kVersion, "nowhere"), "");

  // The filters: text and number never equal, the size, promised seats.
  struct Case {
    Properties expected;
    int maxPlayers;
    bool found;
  } cases[] = {
      {{}, 0, true},
      {{{"m", std::string("Classic")}}, 2, true},
      {{{"m", std::string("Classic")}}, 4, false},
      {{{"s", 500}}, 0, true},
      {{{"s", std::string("500")}}, 0, false},
      {{{"x", 1}}, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(b_->findRandom(kVersion, c.expected, c.maxPlayers, 8).size(), c.found ? 1u : 0u);
  }

  // Another node's change reaches this node's lobby members; so does the room's end.
  b_->takeChanges();
  a_->publish(kVersion, listing("alpha", 2, 2, {{"m", std::string("Classic")}, {"s", 500}}));
  auto changes = b_->takeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].listing.playerCount, 2);
  EXPECT_TRUE(b_->findRandom(kVersion, {}, 0, 8).empty()) << "a full room is not found";
  EXPECT_TRUE(b_->takeChanges().empty());

  b_->release(kVersion, "alpha");
  EXPECT_EQ(b_->list(kVersion).size(), 1u) << "only the room's own node releases it";
  a_->release(kVersion, "alpha");
  changes = b_->takeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].removed);
  EXPECT_TRUE(b_->claim(kVersion, "alpha")) << "the name is free again";
}

TEST_F(RedisLobbyTest, SearchesOnTwoNodesAtOnceMeetInPairs) {
  constexpr int kSearchesPerNode = 20;
  RoomListing fresh = listing("", 0, 2, {{"m", std::string("Quick")}});
  std::mutex mutex;
  std::map<std::string, int> seats;  // room -> searches that got a seat in it
  std::map<std::string, std::string> where;  // room -> the url its finders were sent to
  std::atomic<int> counter{0};
  auto search = [&](RedisLobby& lobby, const char* prefix) {
    for (int i = 0; i < kSearchesPerNode; ++i) {
      auto seat = lobby.promiseSeat(kVersion, {{"m", std::string("Quick")}}, 2, fresh,
                                    [&] { return std::string(prefix) + std::to_string(counter++); });
      std::lock_guard lock(mutex);
      ASSERT_FALSE(seat.name.empty());
      ++seats[seat.name];
      if (!seat.created) where[seat.name] = seat.url;
    }
  };
  std::thread first([&] { search(*a_, "a"); });
  std::thread second([&] { search(*b_, "b"); });
  first.join();
  second.join();
  EXPECT_EQ(seats.size(), static_cast<std::size_t>(kSearchesPerNode)) << "every room was filled before a new one";
  for (const auto& [room, count] : seats) {
    EXPECT_EQ(count, 2) << room;
    const bool onA = room[0] == 'a';
    const std::string& url = where[room];
    // A finder on the room's own node is not redirected; one on the other node is sent there.
    EXPECT_TRUE(url.empty() || url == (onA ? "ws://127.0.0.1:1001/rooms" : "ws://127.0.0.1:1002/rooms")) << room << " " << url;
  }

  // A withdrawn seat is free again for the next search.
  auto seat = a_->promiseSeat("9", {}, 2, fresh, [] { return std::string("solo"); });
  ASSERT_TRUE(seat.created);
  auto second_seat = b_->promiseSeat("9", {}, 2, fresh, [] { return std::string("other"); });
  EXPECT_EQ(second_seat.name, "solo");
  EXPECT_EQ(second_seat.url, "ws://127.0.0.1:1001/rooms");
  b_->withdrawSeat("9", "solo");
  EXPECT_EQ(b_->promiseSeat("9", {}, 2, fresh, [] { return std::string("other"); }).name, "solo");
}

TEST_F(RedisLobbyTest, RoomsOfANodeWhoseLeaseRanOutLeaveTheLobby) {
  ASSERT_TRUE(a_->claim(kVersion, "mine"));
  a_->publish(kVersion, listing("mine", 1, 2));
  ASSERT_TRUE(b_->claim(kVersion, "theirs"));
  b_->publish(kVersion, listing("theirs", 1, 2));
  ASSERT_EQ(a_->list(kVersion).size(), 2u);
  a_->takeChanges();

  // Node B dies: its lease key goes (here at once, not after the lease), its entries stay.
  b_.reset();
  nodeB_.reset();
  const auto rooms = a_->list(kVersion);
  ASSERT_EQ(rooms.size(), 1u);
  EXPECT_EQ(rooms[0].name, "mine") << "another node's rooms are never touched";
  EXPECT_TRUE(a_->nodeOf(kVersion, "theirs").empty());
  EXPECT_EQ(a_->findRandom(kVersion, {}, 0, 8), std::vector<std::string>{"mine"});
  auto changes = a_->takeChanges();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_TRUE(changes[0].removed);
  EXPECT_EQ(changes[0].listing.name, "theirs");
  EXPECT_TRUE(a_->claim(kVersion, "theirs")) << "the dead node's names are free";
}

// A seat held on one node is found on the others while its room lives there, as each listing
// of the room says, and lapses with time.
TEST_F(RedisLobbyTest, ASeatHeldOnOneNodeIsFoundOnTheOthersWhileItsRoomLivesThere) {
  ASSERT_TRUE(a_->claim(kVersion, "held-room"));
  a_->publish(kVersion, listing("held-room", 1, 2));
  a_->listHeldSeats(kVersion, "held-room", {"bob", "cyd"});
  EXPECT_EQ(b_->heldSeatOf(kVersion, "bob"), "held-room");
  EXPECT_EQ(b_->heldSeatOf(kVersion, "cyd"), "held-room");
  EXPECT_EQ(b_->heldSeatOf(kVersion, "dan"), "");
  EXPECT_EQ(b_->heldSeatOf("2.0", "bob"), "") << "versions never share seats";
  EXPECT_EQ(a_->heldSeatOf(kVersion, "bob"), "") << "the room's own node answers from its own list";
  redis::RedisConnection admin(redis_.address());
  auto ttl = admin.command({"PTTL", std::string(redis::kKeyPrefix) + "held:3:1.4:bob"});
  ASSERT_TRUE(ttl);
  EXPECT_GT(ttl->integer, 0);
  EXPECT_LE(ttl->integer, RedisLobby::kHeldSeatKept.count());

  a_->listHeldSeats(kVersion, "held-room", {"cyd"});  // bob took his seat back
  EXPECT_EQ(b_->heldSeatOf(kVersion, "bob"), "");
  EXPECT_EQ(b_->heldSeatOf(kVersion, "cyd"), "held-room");
  a_->listHeldSeats(kVersion, "held-room", {});  // the match ended
  EXPECT_EQ(b_->heldSeatOf(kVersion, "cyd"), "");

  // The room's node dies with a seat held: the seat is no longer offered anywhere.
  a_->listHeldSeats(kVersion, "held-room", {"cyd"});
  a_.reset();
  nodeA_.reset();
  EXPECT_EQ(b_->heldSeatOf(kVersion, "cyd"), "");
}

// A node that is killed stops renewing: its lease, which every renewal gave a time to live
// again, runs out and its rooms leave the lobby within one lease, with no help from the node.
TEST(RedisLease, RenewalsKeepATimeToLiveSoAKilledNodesRoomsLeaveTheLobbyWithinOneLease) {
  constexpr auto kLease = std::chrono::milliseconds(1000);
  testing::RedisServer redis;
  const std::string why = redis.start();
  ASSERT_TRUE(why.empty()) << why;
  // The node to kill is a child process, forked while this one has no other thread.
  int ids[2];
  ASSERT_EQ(::pipe(ids), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ids[0]);
    redis::RedisNode node(redis.address(), "ws://127.0.0.1:1003", kLease);
    std::string error;
    if (!node.start(error)) ::_exit(1);
    RedisLobby lobby(node);
    if (!lobby.claim(kVersion, "orphan")) ::_exit(2);
    lobby.publish(kVersion, listing("orphan", 1, 2));
    if (::write(ids[1], node.id().data(), node.id().size()) != static_cast<ssize_t>(node.id().size())) ::_exit(3);
    for (;;) ::pause();  // renewing on its own thread until killed
  }
  ::close(ids[1]);
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  std::string id(16, '\0');
  pollfd ready{ids[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the node did not start";
  ASSERT_EQ(::read(ids[0], id.data(), id.size()), static_cast<ssize_t>(id.size()));
  ::close(ids[0]);

  redis::RedisNode watcher(redis.address(), "ws://127.0.0.1:1004", kLease);
  std::string error;
  ASSERT_TRUE(watcher.start(error)) << error;
  RedisLobby lobby(watcher);
  ASSERT_EQ(lobby.list(kVersion), std::vector<RoomListing>{listing("orphan", 1, 2)});

  // Over several renewals (one each third of the lease) the lease always has a time to live.
  redis::RedisConnection admin(redis.address());
  const std::string leaseKey = std::string(redis::kKeyPrefix) + "node:" + id;
  std::int64_t last = kLease.count();
  bool renewed = false;
  for (int i = 0; i < 6; ++i) {
    std::this_thread::sleep_for(kLease / 4);
    const auto ttl = admin.command({"PTTL", leaseKey});
    ASSERT_TRUE(ttl && ttl->kind == redis::Reply::Kind::Integer);
    EXPECT_GT(ttl->integer, 0) << "-1: the lease never expires";
    EXPECT_LE(ttl->integer, kLease.count());
    renewed = renewed || ttl->integer > last;
    last = ttl->integer;
  }
  EXPECT_TRUE(renewed) << "the lease was renewed";

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  reaper.pid = 0;
  // Redis drops the lease at most one lease after the last renewal; the bound here is twice that.
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    std::this_thread::sleep_for(kLease / 20);
    gone = lobby.list(kVersion).empty();
  }
  EXPECT_TRUE(gone) << "the killed node's room is still listed";
}

TEST_F(RedisLobbyTest, ANodeWhoseLeaseRanOutWhileItLivedPutsItsRoomsBack) {
  ASSERT_TRUE(a_->claim(kVersion, "kept"));
  a_->publish(kVersion, listing("kept", 1, 2));
  ASSERT_TRUE(a_->claim(kVersion, "taken"));
  // Node A stood still past its lease: B drops its rooms and takes one of the names.
  redis::RedisConnection admin(redis_.address());
  ASSERT_TRUE(admin.command({"DEL", std::string(redis::kKeyPrefix) + "node:" + nodeA_->id()}));
  EXPECT_TRUE(b_->list(kVersion).empty());
  ASSERT_TRUE(b_->claim(kVersion, "taken"));
  // A's next renewal (a third of the lease) finds the lease gone and puts "kept" back.
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    back = b_->nodeOf(kVersion, "kept") == "ws://127.0.0.1:1001/rooms";
  }
  EXPECT_TRUE(back);
  ASSERT_EQ(b_->list(kVersion).size(), 1u);
  EXPECT_EQ(b_->list(kVersion)[0], listing("kept", 1, 2));
  EXPECT_EQ(a_->nodeOf(kVersion, "taken"), "ws://127.0.0.1:1002/rooms") << "a name another node took stays with it";
}

TEST_F(RedisLobbyTest, ARedisThatIsGoneFindsNothingAndComesBack) {
  ASSERT_TRUE(a_->claim(kVersion, "kept"));
  a_->publish(kVersion, listing("kept", 1, 2));
  redis_.stop();
  EXPECT_TRUE(a_->list(kVersion).empty());
  EXPECT_FALSE(a_->claim(kVersion, "new"));
  EXPECT_TRUE(a_->promiseSeat(kVersion, {}, 0, listing("", 0, 2), [] { return std::string("x"); }).name.empty());
  EXPECT_TRUE(a_->takeChanges().empty()) << "a failed read reports no removals";
  // A room without a name asks for generated names a bounded number of times, then is refused
  // (it used to ask for ever, holding the server's loop).
  EXPECT_EQ(claimRoomName(*a_, kVersion, ""), "");
}

}  // namespace
}  // namespace quorvana::server::rooms
