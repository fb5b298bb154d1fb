// Where the server builds its rooms: spread over the event loops whatever loop their creators
// arrived on, since every event of a room is relayed by its loop alone.
#include <gtest/gtest.h>

#include <map>

#include "server/net/RoomHost.h"
#include "server/rooms/InMemoryLobby.h"

namespace quorvana::server::net {
namespace {

using namespace std::chrono_literals;

struct Placement : ::testing::Test {
  EventLoops loops{4, 100ms};  // never started: rooms are only placed here
  rooms::InMemoryLobby lobby;
  Metrics metrics;
  RoomHosts hosts{lobby, metrics, rooms::RoomLimits{}};

  std::shared_ptr<RoomHost> create(EventLoop& creators, const std::string& name) {
    return hosts.create(creators, "1.0", name, rooms::RoomOptions{});
  }
  std::map<int, int> roomsPerLoop(const std::vector<std::shared_ptr<RoomHost>>& rooms) {
    std::map<int, int> counts;
    for (const auto& room : rooms) ++counts[room->loop.index()];
    return counts;
  }
};

TEST_F(Placement, RoomsWhoseCreatorsAllArrivedOnOneLoopSpreadOverEveryLoop) {
  hosts.spreadOver(loops);
  std::vector<std::shared_ptr<RoomHost>> rooms;
  for (int i = 0; i < 8; ++i) rooms.push_back(create(loops[0], "room" + std::to_string(i)));
  EXPECT_EQ(&rooms[0]->loop, &loops[0]) << "a tie keeps the creator's own loop: no move";
  EXPECT_EQ(roomsPerLoop(rooms), (std::map<int, int>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));

  // A room that empties frees its place: the next one goes there.
  EventLoop& freed = rooms[5]->loop;
  hosts.afterChange(*rooms[5]);
  ASSERT_TRUE(rooms[5]->gone);
  EXPECT_EQ(&create(loops[0], "late")->loop, &freed);
}

TEST_F(Placement, WithoutTheLoopsToSpreadOverARoomStaysOnItsCreatorsLoop) {
  EXPECT_EQ(&create(loops[2], "alone")->loop, &loops[2]);
}

}  // namespace
}  // namespace quorvana::server::net
