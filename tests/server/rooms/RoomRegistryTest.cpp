// The room rules without sockets: creation and joining, the random-join filter, master
// hand-over, event relay, lobby updates and the bounds on what a client may send.

#include <gtest/gtest.h>

#include "server/rooms/InMemoryLobby.h"
#include "server/rooms/RoomRegistry.h"

namespace quorvana::server::rooms {
namespace {

// Calls RoomRegistry directly and judges each rule by two things: the RoomError that comes back
// and the deliveries added to an Outbox, each a notice with the peers it is meant for. A Hub
// supplies a registry with connected peers, and noticesOf picks one kind of notice out of the
// mixed outbox. The create and join helpers of Hub drop their notices, so tests that check notices
// call the registry themselves. Calls add to an outbox without emptying it, so a test that reuses
// one clears it first. Lobby changes wait in the registry until flushLobby writes them out.
template <typename T>
std::vector<std::pair<std::vector<PeerId>, T>> noticesOf(const Outbox& out) {
  // Deliveries keep their outbox order and other kinds of notice are skipped. With no match the
  // result is empty, so callers that use at(0) fail with an exception instead of reading past the
  // end.
  std::vector<std::pair<std::vector<PeerId>, T>> found;
  for (const auto& delivery : out) {
    if (const T* notice = std::get_if<T>(&delivery.notice)) found.emplace_back(delivery.recipients, *notice);
  }
  return found;
}

// A registry with peers 1..n connected as "p1".."pn" on version "1.4".
struct Hub {
  // Must stay above the registry: members are built in declaration order, and the registry is
  // constructed from this lobby.
  InMemoryLobby lobby;
  RoomRegistry registry{lobby};

  // Peers count from 1, and Hub(0) connects nobody, which lets a test choose its own names. The
  // check is EXPECT because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  explicit Hub(int peers = 4) {
    for (int i = 1; i <= peers; ++i) EXPECT_EQ(registry.connect(i, "p" + std::to_string(i), "1.4"), RoomError::None);
  }

  // The notices are thrown away, but the room's lobby change still waits for the next flushLobby.
  RoomError create(PeerId peer, const std::string& name, RoomOptions options = {}) {
    Outbox out;
    return registry.createRoom(peer, name, options, out);
  }
  RoomError join(PeerId peer, const std::string& name) {
    Outbox out;
    return registry.joinRoom(peer, name, out);
  }
  // A peer outside any room gives an empty string, so a failed join shows up as a plain text
  // mismatch rather than a null dereference.
  std::string roomName(PeerId peer) const {
    const Room* room = registry.roomOf(peer);
    return room ? room->name() : "";
  }
};

// The keys overlap only in part on purpose: "m" is listed and has a value, "bt" and "fp" have
// values but are not listed, and "v" is listed without a value. Lobby and filter tests rely on
// these differences.
RoomOptions publicRoom(const std::string& m, int maxPlayers) {
  RoomOptions options;
  options.maxPlayers = maxPlayers;
  options.customProperties = {{"m", m}, {"bt", std::string("1,2;2.0,2.1")}, {"fp", 1}};
  options.lobbyKeys = {"m", "v"};
  return options;
}

TEST(RoomRegistry, CreateJoinAndNamingRules) {
  Hub hub(5);
  EXPECT_EQ(hub.create(1, "12345678"), RoomError::None);
  EXPECT_EQ(hub.create(2, "12345678"), RoomError::NameTaken);
  EXPECT_EQ(hub.join(2, "nope"), RoomError::NotFound);
  EXPECT_EQ(hub.join(2, "12345678"), RoomError::None);
  EXPECT_EQ(hub.join(2, "12345678"), RoomError::AlreadyInRoom);
  EXPECT_EQ(hub.create(2, "other"), RoomError::AlreadyInRoom);

  // A server-named room gets a name of its own and is listed under it.
  EXPECT_EQ(hub.create(3, ""), RoomError::None);
  // An empty name asks the registry to choose one, and the chosen name is 16 characters long.
  EXPECT_EQ(hub.roomName(3).size(), 16u);
  EXPECT_NE(hub.roomName(3), "12345678");

  // Another app version never sees these rooms, not even by name, and may reuse the name.
  ASSERT_EQ(hub.registry.connect(9, "old", "1.3"), RoomError::None);
  // Names are looked up within one app version. Peer 9 is on "1.3", so the "1.4" room is NotFound,
  // and creating the same name right after succeeds.
  EXPECT_EQ(hub.join(9, "12345678"), RoomError::NotFound);
  EXPECT_EQ(hub.create(9, "12345678"), RoomError::None);
  Outbox out;
  ASSERT_EQ(hub.registry.connect(10, "old2", "1.3"), RoomError::None);
  hub.registry.joinLobby(10, out);
  auto lists = noticesOf<RoomList>(out);
  // One entry with one player proves the separation: the "1.4" room of the same name holds two
  // players, and the server-named room of peer 3 would have made the list longer.
  ASSERT_EQ(lists.size(), 1u);
  ASSERT_EQ(lists[0].second.rooms.size(), 1u);
  EXPECT_EQ(lists[0].second.rooms[0].playerCount, 1);

  // Peer 4 is in no room yet, so the space in the name is the only ground for refusal. An empty
  // player name at connect gives the same error.
  EXPECT_EQ(hub.create(4, "bad name"), RoomError::BadName);
  EXPECT_EQ(hub.registry.connect(20, "", "1.4"), RoomError::BadName);
}

TEST(RoomRegistry, JoinedRoomShowsPlayersPropertiesAndMaster) {
  Hub hub;
  ASSERT_EQ(hub.create(1, "r", publicRoom("ClassicTwoPlayer500", 2)), RoomError::None);
  Outbox out;
  ASSERT_EQ(hub.registry.joinRoom(2, "r", out), RoomError::None);
  auto joined = noticesOf<JoinedRoom>(out);
  ASSERT_EQ(joined.size(), 1u);
  // The two sides learn of a join by different notices: the joiner alone gets the snapshot, and
  // the member already inside gets PlayerEntered.
  EXPECT_EQ(joined[0].first, std::vector<PeerId>{2});
  const RoomSnapshot& room = joined[0].second.room;
  EXPECT_FALSE(joined[0].second.created);
  // Actor numbers are handed out by the room in order of entry, so the creator is 1 and the first
  // joiner 2. They match the peer ids here only because the peers enter in that order.
  EXPECT_EQ(room.myActorNumber, 2);
  EXPECT_EQ(room.masterActorNumber, 1);
  EXPECT_EQ(room.maxPlayers, 2);
  ASSERT_EQ(room.players.size(), 2u);
  EXPECT_EQ(room.players[0].name, "p1");
  EXPECT_EQ(room.players[1].name, "p2");
  EXPECT_EQ(room.customProperties.at("fp"), Value{1});
  auto entered = noticesOf<PlayerEntered>(out);
  ASSERT_EQ(entered.size(), 1u);
  EXPECT_EQ(entered[0].first, std::vector<PeerId>{1});
  EXPECT_EQ(entered[0].second.player.actorNumber, 2);

  // Full: refused with its reason; the same account twice in one room is refused too.
  EXPECT_EQ(hub.join(3, "r"), RoomError::Full);
  // Starts with no peers because the constructor gives each one a different name. Both connections
  // named "same" are accepted; it is the room that refuses the second.
  Hub twice(0);
  twice.registry.connect(1, "same", "1.4");
  twice.registry.connect(2, "same", "1.4");
  twice.create(1, "r");
  EXPECT_EQ(twice.join(2, "r"), RoomError::NameInUse);
}

// One row of the random-join table. A maxPlayers of 0 puts no condition on the room size, and room
// is the name the peer must end up in.
struct RandomCase {
  const char* what;
  Properties expected;
  int maxPlayers;
  const char* room;  // "" = NoMatch
};

TEST(RoomRegistry, RandomJoinFilterTable) {
  const RandomCase cases[] = {
      {"same variant, type and stake", {{"m", std::string("ClassicTwoPlayer500")}}, 0, "two500"},
      {"different stake never meets", {{"m", std::string("ClassicTwoPlayer1000")}}, 0, ""},
      {"any room when nothing is expected", {}, 0, "two500"},
      {"max players must match when given", {{"m", std::string("ClassicTwoPlayer500")}}, 4, ""},
      {"max players given and equal", {{"m", std::string("ClassicFourPlayer500")}}, 4, "four500"},
      {"a text is not an integer", {{"pc", std::string("500")}}, 0, ""},
      {"integer lobby property", {{"pc", 500}}, 0, "private"},
      {"not lobby-listed keys do not take part", {{"fp", 1}}, 0, ""},
      {"full room is skipped", {{"m", std::string("QuickTwoPlayer100")}}, 0, ""},
      {"closed room is skipped", {{"m", std::string("ArrowTwoPlayer100")}}, 0, ""},
      {"hidden room is skipped", {{"m", std::string("MasterTwoPlayer100")}}, 0, ""},
  };
  // Peers 1 to 7 set up the rooms, 8 and 9 try joins by name at the end, and the eleven cases use
  // 10 to 20, one each. Another row needs a larger Hub, or its peer would not be connected.
  Hub hub(20);
  // Created first, which makes it the oldest room, so the case with an empty filter must land
  // here.
  ASSERT_EQ(hub.create(1, "two500", publicRoom("ClassicTwoPlayer500", 2)), RoomError::None);
  ASSERT_EQ(hub.create(2, "four500", publicRoom("ClassicFourPlayer500", 4)), RoomError::None);
  // Its "pc" is the integer 500 and is lobby-listed. The row that expects the text "500" must
  // therefore miss it, while the row with the integer finds it.
  RoomOptions priv;
  priv.maxPlayers = 4;
  priv.customProperties = {{"pc", 500}};
  priv.lobbyKeys = {"pc"};
  ASSERT_EQ(hub.create(3, "private", priv), RoomError::None);
  // Two seats, taken by peer 4 as creator and peer 5 as joiner, so the properties match the filter
  // but no seat is left.
  ASSERT_EQ(hub.create(4, "full", publicRoom("QuickTwoPlayer100", 2)), RoomError::None);
  ASSERT_EQ(hub.join(5, "full"), RoomError::None);
  auto closed = publicRoom("ArrowTwoPlayer100", 2);
  closed.isOpen = false;
  ASSERT_EQ(hub.create(6, "closed", closed), RoomError::None);
  auto hidden = publicRoom("MasterTwoPlayer100", 2);
  hidden.isVisible = false;
  ASSERT_EQ(hub.create(7, "hidden", hidden), RoomError::None);

  PeerId next = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Outbox out;
    PeerId peer = next++;
    RoomError result = hub.registry.joinRandom(peer, c.expected, c.maxPlayers, out);
    if (std::string(c.room).empty()) {
      EXPECT_EQ(result, RoomError::NoMatch);
      // A failed random join reports only through its return value and leaves no notice behind.
      EXPECT_TRUE(out.empty());
    } else {
      EXPECT_EQ(result, RoomError::None);
      EXPECT_EQ(hub.roomName(peer), c.room);
      // Without this the first case would fill the second seat of "two500", and the later case
      // with no filter would end up in another room.
      hub.registry.leaveRoom(peer, out);  // keep the rooms as they were for the next case
    }
  }
  // Closed and hidden rooms are still joinable by name only when open.
  EXPECT_EQ(hub.join(8, "hidden"), RoomError::None);
  // Visibility affects listing and random joins only, whereas a closed room also refuses a peer
  // that knows its name.
  EXPECT_EQ(hub.join(9, "closed"), RoomError::Closed);
}

// Both rooms match and have three free seats, so creation order is the only thing that can decide.
TEST(RoomRegistry, RandomJoinPrefersTheOldestRoom) {
  Hub hub(6);
  hub.create(1, "first", publicRoom("ClassicFourPlayer500", 4));
  hub.create(2, "second", publicRoom("ClassicFourPlayer500", 4));
  Outbox out;
  ASSERT_EQ(hub.registry.joinRandom(3, {{"m", std::string("ClassicFourPlayer500")}}, 0, out), RoomError::None);
  EXPECT_EQ(hub.roomName(3), "first");
}

// Full rooms whose masters have not closed them yet are older than the one with a seat, and
// more than a random join looks at.
TEST(RoomRegistry, RandomJoinFindsTheOpenSeatBehindManyFullRoomsStillOpen) {
  constexpr int kFullRooms = 20;
  // Twenty full rooms take 40 peers, the host is peer 41 and the joiner peer 42.
  Hub hub(2 * kFullRooms + 2);
  for (int i = 0; i < kFullRooms; ++i) {
    const std::string name = "full" + std::to_string(i);
    // Room i is created by peer 2i+1 and filled by peer 2i+2: peers 1 and 2 for the first room, 39
    // and 40 for the last.
    ASSERT_EQ(hub.create(static_cast<PeerId>(2 * i + 1), name, publicRoom("ClassicTwoPlayer500", 2)), RoomError::None);
    ASSERT_EQ(hub.join(static_cast<PeerId>(2 * i + 2), name), RoomError::None);
  }
  const PeerId host = 2 * kFullRooms + 1;
  ASSERT_EQ(hub.create(host, "seat", publicRoom("ClassicTwoPlayer500", 2)), RoomError::None);
  Outbox out;
  EXPECT_EQ(hub.registry.joinRandom(host + 1, {{"m", std::string("ClassicTwoPlayer500")}}, 0, out), RoomError::None);
  EXPECT_EQ(hub.roomName(host + 1), "seat");
}

TEST(RoomRegistry, MasterHandOverGoesToTheLowestActorNumber) {
  Hub hub;
  // The four peers enter in order, so peer ids and actor numbers are equal until someone comes
  // back.
  hub.create(1, "r", publicRoom("x", 4));
  hub.join(2, "r");
  hub.join(3, "r");
  hub.join(4, "r");
  Outbox out;
  hub.registry.leaveRoom(2, out);  // not the master: no hand-over
  EXPECT_TRUE(noticesOf<MasterChanged>(out).empty());
  out.clear();
  ASSERT_EQ(hub.registry.leaveRoom(1, out), RoomError::None);
  auto left = noticesOf<PlayerLeft>(out);
  ASSERT_EQ(left.size(), 1u);
  // The leaver is not told through PlayerLeft; it gets its own LeftRoom notice instead.
  EXPECT_EQ(left[0].first, (std::vector<PeerId>{3, 4}));
  EXPECT_EQ(left[0].second.player.name, "p1");
  auto master = noticesOf<MasterChanged>(out);
  ASSERT_EQ(master.size(), 1u);
  // Actor 2 has already gone, so of the remaining 3 and 4 the lower number takes over.
  EXPECT_EQ(master[0].second.masterActorNumber, 3);
  EXPECT_EQ(hub.registry.roomOf(3)->masterActorNumber(), 3);
  EXPECT_EQ(noticesOf<LeftRoom>(out).at(0).first, std::vector<PeerId>{1});

  // Actor numbers are never reused: a newcomer gets 5, not 1 or 2.
  Outbox again;
  // Four numbers have been given out, so peer 1 returns as actor 5. From here on its peer id and
  // actor number differ.
  hub.registry.joinRoom(1, "r", again);
  EXPECT_EQ(noticesOf<JoinedRoom>(again).at(0).second.room.myActorNumber, 5);

  // The last one out removes the room and frees its name.
  for (PeerId p : {1, 3, 4}) hub.registry.leaveRoom(p, out);
  EXPECT_EQ(hub.registry.roomCount(), 0u);
  // Peer 2 left at the start of the test and is free to create a room under the released name.
  EXPECT_EQ(hub.create(2, "r"), RoomError::None);
}

TEST(RoomRegistry, EventsGoToTheOthersOnlyWithTheSendersActorNumber) {
  Hub hub;
  hub.create(1, "r");
  hub.join(2, "r");
  hub.join(3, "r");
  Outbox out;
  ASSERT_EQ(hub.registry.raiseEvent(2, 51, std::string("2;1;4"), out), RoomError::None);
  ASSERT_EQ(out.size(), 1u);
  // A single delivery names both recipients; the event is not repeated for each of them.
  EXPECT_EQ(out[0].recipients, (std::vector<PeerId>{1, 3}));
  const auto& event = std::get<EventRaised>(out[0].notice);
  EXPECT_EQ(event.code, 51);
  EXPECT_EQ(event.senderActorNumber, 2);
  EXPECT_EQ(event.content, EventContent{std::string("2;1;4")});

  struct Bad {
    PeerId peer;
    int code;
    EventContent content;
    RoomError error;
  };
  const Bad bad[] = {
      {1, 200, {}, RoomError::BadEventCode},
      {1, -1, {}, RoomError::BadEventCode},
      {1, 50, std::string(9000, 'x'), RoomError::BadContent},
      {4, 50, std::string("3;1"), RoomError::NotInRoom},  // connected, not a member
      {99, 50, {}, RoomError::NotInRoom},                 // unknown peer
  };
  for (const auto& b : bad) {
    Outbox none;
    EXPECT_EQ(hub.registry.raiseEvent(b.peer, b.code, b.content, none), b.error) << b.code;
    // A refused event must leave the outbox untouched, so nothing reaches the other members.
    EXPECT_TRUE(none.empty());
  }
  // Boundaries 0 and 199 pass; alone in a room an event reaches nobody.
  Outbox edge;
  EXPECT_EQ(hub.registry.raiseEvent(1, 0, {}, edge), RoomError::None);
  EXPECT_EQ(hub.registry.raiseEvent(1, 199, 7, edge), RoomError::None);
  // Two deliveries for two events, since each one carries both other members in its recipient
  // list.
  EXPECT_EQ(edge.size(), 2u);
  Hub alone(1);
  alone.create(1, "solo");
  Outbox nobody;
  EXPECT_EQ(alone.registry.raiseEvent(1, 50, {}, nobody), RoomError::None);
  // With nobody to tell, no delivery is made at all, not even one with an empty recipient list.
  EXPECT_TRUE(nobody.empty());
}

TEST(RoomRegistry, UpdatesReachEveryMemberAndAreAllOrNothing) {
  Hub hub;
  hub.create(1, "r", publicRoom("ClassicFourPlayer500", 4));
  hub.join(2, "r");
  RoomUpdate close;
  close.isOpen = false;
  close.isVisible = false;
  // An empty Value deletes its key, while a key not seen before is added. The snapshot below
  // checks both effects.
  close.properties = {{"bt", Value{}}, {"extra", 3}};
  Outbox out;
  // Peer 2 is not the master: an ordinary member may change the room.
  ASSERT_EQ(hub.registry.updateRoom(2, close, out), RoomError::None);
  auto changed = noticesOf<PropertiesChanged>(out);
  ASSERT_EQ(changed.size(), 1u);
  // Unlike an event, an update also goes back to the member that made it.
  EXPECT_EQ(changed[0].first, (std::vector<PeerId>{1, 2}));
  EXPECT_EQ(changed[0].second.byActorNumber, 2);
  auto snap = hub.registry.roomOf(1)->snapshot(1);
  EXPECT_FALSE(snap.isOpen);
  EXPECT_EQ(snap.customProperties.count("bt"), 0u);
  EXPECT_EQ(snap.customProperties.at("extra"), Value{3});
  // Two of four seats are taken, so the refusal comes from the closed flag and not from a lack of
  // room.
  EXPECT_EQ(hub.join(3, "r"), RoomError::Closed);

  struct Bad {
    const char* what;
    RoomUpdate update;
  };
  RoomUpdate tooBig;
  tooBig.properties = {{"a", std::string(9000, 'x')}};
  RoomUpdate tooMany;
  for (int i = 0; i < 40; ++i) tooMany.properties.emplace("k" + std::to_string(i), i);
  RoomUpdate badKey;
  // Pairs a bad key with a good one. If the update were applied key by key, "ok" could remain in
  // the room after the refusal.
  badKey.properties = {{"", 1}, {"ok", 2}};
  RoomUpdate shrink;
  shrink.maxPlayers = 1;  // two are inside
  for (const auto& b : {Bad{"text too long", tooBig}, Bad{"too many keys", tooMany}, Bad{"empty key", badKey},
                        Bad{"below the player count", shrink}}) {
    SCOPED_TRACE(b.what);
    Outbox none;
    // The rows fail for different reasons, so only the refusal itself is checked.
    EXPECT_NE(hub.registry.updateRoom(1, b.update, none), RoomError::None);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(hub.registry.roomOf(1)->snapshot(1).customProperties.count("ok"), 0u);
  }
  Outbox none;
  // Peer 3 was turned away from the closed room above and is therefore still outside.
  EXPECT_EQ(hub.registry.updateRoom(3, close, none), RoomError::NotInRoom);

  RoomOptions badOptions;
  badOptions.maxPlayers = 1000;
  EXPECT_EQ(hub.create(3, "big", badOptions), RoomError::BadOptions);
  // Back to a valid size, so that the oversized text is the only thing left to refuse and the
  // error changes to BadProperties.
  badOptions.maxPlayers = 4;
  badOptions.customProperties = {{"a", std::string(9000, 'x')}};
  EXPECT_EQ(hub.create(3, "big", badOptions), RoomError::BadProperties);
}

TEST(RoomRegistry, LobbyListsVisibleRoomsWithLobbyKeysAndSendsChanges) {
  Hub hub(6);
  Outbox out;
  // Peer 6 has to enter the lobby before any room exists, so that later rooms reach it as updates
  // and not in this first list.
  hub.registry.joinLobby(6, out);
  EXPECT_TRUE(noticesOf<RoomList>(out).at(0).second.rooms.empty());

  hub.create(1, "a", publicRoom("ClassicTwoPlayer500", 2));
  out.clear();
  hub.registry.flushLobby(out);
  auto updates = noticesOf<RoomListUpdate>(out);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].first, std::vector<PeerId>{6});
  ASSERT_EQ(updates[0].second.changed.size(), 1u);
  const RoomListing& listing = updates[0].second.changed[0];
  EXPECT_EQ(listing.name, "a");
  EXPECT_EQ(listing.playerCount, 1);
  EXPECT_EQ(listing.maxPlayers, 2);
  EXPECT_TRUE(listing.isOpen);
  // Only lobby-listed keys that hold a value: "m", not "bt"/"fp", and "v" has no value.
  EXPECT_EQ(listing.lobbyProperties, (Properties{{"m", std::string("ClassicTwoPlayer500")}}));

  // Nothing changed, nothing sent; a joiner that fills the room closes and hides it.
  out.clear();
  hub.registry.flushLobby(out);
  EXPECT_TRUE(out.empty());
  hub.join(2, "a");
  RoomUpdate hide;
  hide.isOpen = false;
  hide.isVisible = false;
  hub.registry.updateRoom(2, hide, out);
  // Drops the notice that updateRoom wrote, leaving only what the flush produces.
  out.clear();
  hub.registry.flushLobby(out);
  updates = noticesOf<RoomListUpdate>(out);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].second.changed.empty());
  // To the lobby a hidden room is a removed one: it is sent by name, not as a changed listing,
  // although it still exists and has two members.
  EXPECT_EQ(updates[0].second.removed, std::vector<std::string>{"a"});

  // A member of a room is not in the lobby; leaving returns to the master connection only.
  Outbox joinOut;
  hub.registry.joinRoom(6, "a", joinOut);  // closed: refused, stays in the lobby
  hub.create(3, "b");
  Outbox flushed;
  hub.registry.flushLobby(flushed);
  EXPECT_EQ(noticesOf<RoomListUpdate>(flushed).at(0).first, std::vector<PeerId>{6});
  hub.join(6, "b");
  hub.create(4, "c");
  flushed.clear();
  hub.registry.flushLobby(flushed);
  // Rooms "b" and "c" have both changed since the last flush, but peer 6 was the only one in the
  // lobby and left it by joining "b", so nothing is sent.
  EXPECT_TRUE(flushed.empty());
}

}  // namespace
}  // namespace quorvana::server::rooms
