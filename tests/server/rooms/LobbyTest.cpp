// The lobby's random search on its own, so that a join's own check of a full room cannot
// hide what the lobby offers: it looks at a bounded number of candidates, and a full room
// among them is a candidate lost.

#include <gtest/gtest.h>

#include "server/rooms/InMemoryLobby.h"

namespace quorvana::server::rooms {
namespace {

const Properties kWanted{{"m", std::string("ClassicTwoPlayer100")}};
constexpr std::size_t kCandidates = 16;

RoomListing room(const std::string& name, int players, int maxPlayers) {
  return RoomListing{name, players, maxPlayers, true, true, kWanted};
}

void add(InMemoryLobby& lobby, const RoomListing& listing) {
  ASSERT_TRUE(lobby.claim("1.4", listing.name));
  lobby.publish("1.4", listing);
}

using Names = std::vector<std::string>;

TEST(Lobby, ARandomSearchOffersNoFullRoomEvenWhenManyFullRoomsAreStillOpen) {
  InMemoryLobby lobby;
  // Older full rooms, still open and visible, outnumber the candidates of one search.
  for (int i = 0; i < 20; ++i) add(lobby, room("full" + std::to_string(i), 2, 2));
  add(lobby, room("crowded", 5, 4));  // more players than seats, after a lowered maximum
  add(lobby, room("seat", 1, 2));
  EXPECT_EQ(lobby.findRandom("1.4", kWanted, 0, kCandidates), Names{"seat"});
  EXPECT_EQ(lobby.findRandom("1.4", kWanted, 2, kCandidates), Names{"seat"});

  // The last seat is taken: nothing is offered.
  lobby.publish("1.4", room("seat", 2, 2));
  EXPECT_EQ(lobby.findRandom("1.4", kWanted, 0, kCandidates), Names{});
  // A player leaves a full room, and a full room gets more seats: both are offered again,
  // the oldest first.
  lobby.publish("1.4", room("full7", 1, 2));
  lobby.publish("1.4", room("full3", 2, 4));
  EXPECT_EQ(lobby.findRandom("1.4", kWanted, 0, kCandidates), (Names{"full3", "full7"}));
  EXPECT_EQ(lobby.findRandom("1.4", kWanted, 2, kCandidates), Names{"full7"});
  // Every full room stays listed for the lobby's members.
  EXPECT_EQ(lobby.list("1.4").size(), 22u);
}

}  // namespace
}  // namespace quorvana::server::rooms
