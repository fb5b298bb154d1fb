// The room service through real sockets: the life cycle of rooms seen from the lobby,
// event relay, authentication and app version separation.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "net/TestClient.h"
#include "server/backend/BackendApi.h"

namespace quorvana::testing {
namespace {

// Options for a listed, open room. Of the three custom properties only "m" is also a lobby key, so
// "bt" and "fp" reach members in their joined message but stay out of the lobby listing. The lobby
// key "v" has no value here.
json publicOptions(const std::string& m, int maxPlayers) {
  return {{"maxPlayers", maxPlayers},
          {"isOpen", true},
          {"isVisible", true},
          {"customProperties", {{"m", m}, {"bt", "4,1,6;2.3,2.0,2.4"}, {"fp", 1}}},
          {"lobbyKeys", {"m", "v"}}};
}

// The first roomListUpdate that mentions `name` as changed (or removed when `removed`).
json listUpdateFor(TestClient& client, const std::string& name, bool removed = false) {
  for (int i = 0; i < 50; ++i) {
    json update = client.waitFor("roomListUpdate");
    if (update.is_null()) return nullptr;
    if (removed) {
      for (const auto& gone : update["removed"]) {
        if (gone == name) return update;
      }
    } else {
      for (const auto& listing : update["changed"]) {
        if (listing.value("name", "") == name) return listing;
      }
    }
  }
  return nullptr;
}

// The steps build on each other: alice's room must be listed before bob searches for it, and the
// second room goes from free to full to closed, with the refusal code checked at each stage.
TEST(RoomsSocket, RoomLifeCycleThroughTheLobby) {
  TestServer server;
  auto a = server.roomsClient("alice");
  auto b = server.roomsClient("bob");
  auto watcher = server.roomsClient("watcher");

  a->send(json{{"type", "createRoom"}, {"options", publicOptions("ClassicFourPlayer500", 4)}});
  json created = a->waitFor("joined");
  ASSERT_FALSE(created.is_null());
  EXPECT_TRUE(created["created"].get<bool>());
  const std::string name = created["room"]["name"];
  // The request carried no name, so this one was made by the server.
  EXPECT_EQ(name.size(), 16u);
  EXPECT_EQ(created["room"]["myActor"], 1);
  EXPECT_EQ(created["room"]["master"], 1);

  // Listed with its lobby-listed keys only.
  json listing = listUpdateFor(*watcher, name);
  ASSERT_FALSE(listing.is_null());
  EXPECT_EQ(listing["playerCount"], 1);
  EXPECT_EQ(listing["maxPlayers"], 4);
  EXPECT_EQ(listing["isOpen"], true);
  // Compares the whole object, so a leaked "bt" or "fp" would fail, and so would an entry for "v",
  // which is a lobby key without a value.
  EXPECT_EQ(listing["properties"], (json{{"m", "ClassicFourPlayer500"}}));

  // A filter on another stake finds nothing; the right one joins, with any max player count.
  b->send(json{{"type", "joinRandom"}, {"expected", {{"m", "ClassicFourPlayer1000"}}}, {"maxPlayers", 0}});
  json noMatch = b->waitFor("error");
  EXPECT_EQ(noMatch["code"], "NoMatch");
  EXPECT_EQ(noMatch["op"], "joinRandom");
  b->send(json{{"type", "joinRandom"}, {"expected", {{"m", "ClassicFourPlayer500"}}}, {"maxPlayers", 0}});
  json joined = b->waitFor("joined");
  ASSERT_FALSE(joined.is_null());
  EXPECT_EQ(joined["room"]["name"], name);
  // Actor numbers follow the order of joining, from 1. Joining does not move the master role,
  // which stays with actor 1.
  EXPECT_EQ(joined["room"]["myActor"], 2);
  EXPECT_EQ(joined["room"]["master"], 1);
  EXPECT_EQ(joined["room"]["customProperties"]["bt"], "4,1,6;2.3,2.0,2.4");
  EXPECT_EQ(joined["room"]["customProperties"]["fp"], 1);
  ASSERT_EQ(joined["room"]["players"].size(), 2u);
  EXPECT_EQ(joined["room"]["players"][0], (json{{"actor", 1}, {"name", "alice"}}));
  json entered = a->waitFor("playerEntered");
  EXPECT_EQ(entered["player"], (json{{"actor", 2}, {"name", "bob"}}));

  // Named rooms: a taken name fails with its reason, unknown names are not found.
  auto c = server.roomsClient("carol");
  auto d = server.roomsClient("dave");
  c->send(json{{"type", "createRoom"}, {"name", "12345678"},
               {"options", {{"maxPlayers", 2}, {"customProperties", {{"pc", 500}}}, {"lobbyKeys", {"pc"}}}}});
  ASSERT_FALSE(c->waitFor("joined").is_null());
  json privateListing = listUpdateFor(*watcher, "12345678");
  EXPECT_EQ(privateListing["properties"], (json{{"pc", 500}}));
  d->send(json{{"type", "createRoom"}, {"name", "12345678"}});
  json taken = d->waitFor("error");
  EXPECT_EQ(taken["code"], "NameTaken");
  EXPECT_FALSE(taken["reason"].get<std::string>().empty());
  // Dave's refused create leaves him outside any room on a usable connection, so he goes on with
  // the same client.
  d->send(json{{"type", "joinRoom"}, {"name", "87654321"}});
  EXPECT_EQ(d->waitFor("error")["code"], "NotFound");

  // Full, then closed and hidden by the member that filled it.
  d->send(json{{"type", "joinRoom"}, {"name", "12345678"}});
  ASSERT_FALSE(d->waitFor("joined").is_null());
  auto e = server.roomsClient("erin");
  e->send(json{{"type", "joinRoom"}, {"name", "12345678"}});
  EXPECT_EQ(e->waitFor("error")["code"], "Full");
  // Dave is actor 2 and carol, who made the room, is its master: a member who is not the master
  // may change these properties too.
  d->send(json{{"type", "setProperties"}, {"isOpen", false}, {"isVisible", false}});
  json changed = c->waitFor("propertiesChanged");
  EXPECT_EQ(changed["isOpen"], false);
  EXPECT_EQ(changed["by"], 2);
  // The room leaves the list while both members are still in it; it is hidden, not gone.
  EXPECT_FALSE(listUpdateFor(*watcher, "12345678", /*removed=*/true).is_null());
  // Carol's leaving frees one of the two places. Without it the room would be both full and
  // closed, and the next answer would not show that being closed is enough to refuse a join.
  c->send(json{{"type", "leaveRoom"}});
  ASSERT_FALSE(c->waitFor("left").is_null());
  e->send(json{{"type", "joinRoom"}, {"name", "12345678"}});
  // Closed and not NotFound: a hidden room can still be reached by its name.
  EXPECT_EQ(e->waitFor("error")["code"], "Closed");

  // The master leaves: the next actor takes over; the leaver is back at the master
  // connection and can join the lobby again.
  a->send(json{{"type", "leaveRoom"}});
  EXPECT_EQ(a->waitFor("left")["name"], name);
  EXPECT_EQ(b->waitFor("playerLeft")["player"]["name"], "alice");
  EXPECT_EQ(b->waitFor("masterChanged")["master"], 2);
  a->send(json{{"type", "joinLobby"}});
  json lobby = a->waitFor("lobbyJoined");
  ASSERT_FALSE(lobby.is_null());
  bool listed = false;
  // The count must already be 1, so the list sent on joining the lobby reflects alice's own leave.
  // Other rooms in the list are passed over.
  for (const auto& room : lobby["rooms"]) listed = listed || (room.value("name", "") == name && room.value("playerCount", 0) == 1);
  EXPECT_TRUE(listed);
}

// One member sends everything in a single frame, and the two receivers then check the exact
// sequence. Anything relayed that should not be would take the place of an expected event and fail
// the check there.
TEST(RoomsSocket, EventsReachTheOtherMembersOnlyInOrder) {
  TestServer server;
  auto a = server.roomsClient("alice", false);
  auto b = server.roomsClient("bob", false);
  auto c = server.roomsClient("carol", false);
  a->send(json{{"type", "createRoom"}, {"name", "match"}});
  ASSERT_FALSE(a->waitFor("joined").is_null());
  for (auto* client : {b.get(), c.get()}) {
    client->send(json{{"type", "joinRoom"}, {"name", "match"}});
    ASSERT_FALSE(client->waitFor("joined").is_null());
  }

  // A dice roll, a pawn move and a hand-over, several per frame, with a forged sender and
  // an out-of-range code in the middle that must not reach anyone.
  std::string frame;
  // Each turn adds codes 50, 51 and 172, so 30 turns make 90 valid events. The content of code 50
  // cycles with the turn: turn 0 gives "1;0", turn 5 "6;0" and turn 6 "1;0" again.
  for (int turn = 0; turn < 30; ++turn) {
    frame += json{{"type", "raiseEvent"}, {"code", 50}, {"content", std::to_string(turn % 6 + 1) + ";0"}}.dump() + "\n";
    frame += json{{"type", "raiseEvent"}, {"code", 51}, {"content", "2;0;" + std::to_string(turn)}, {"sender", 9}}.dump() + "\n";
    // Placed between codes 51 and 172 of turn 10: if it were relayed, the receivers would read 200
    // where they expect 172. It also shows that a refused message does not stop the rest of its
    // frame.
    if (turn == 10) frame += json{{"type", "raiseEvent"}, {"code", 200}, {"content", 1}}.dump() + "\n";
    frame += json{{"type", "raiseEvent"}, {"code", 172}, {"content", turn}}.dump() + "\n";
  }
  // Marks the end of the sequence and has no content, which must arrive as null. It takes no
  // newline because newlines only separate the messages within a frame.
  frame += json{{"type", "raiseEvent"}, {"code", 198}}.dump();
  a->send(frame);

  for (auto* client : {b.get(), c.get()}) {
    for (int turn = 0; turn < 30; ++turn) {
      json roll = client->waitFor("event");
      EXPECT_EQ(roll, (json{{"type", "event"}, {"code", 50}, {"sender", 1}, {"content", std::to_string(turn % 6 + 1) + ";0"}}));
      json move = client->waitFor("event");
      EXPECT_EQ(move["code"], 51);
      // The frame claimed sender 9; the receivers must see the actor number of the connection that
      // sent it.
      EXPECT_EQ(move["sender"], 1);
      EXPECT_EQ(move["content"], "2;0;" + std::to_string(turn));
      json next = client->waitFor("event");
      EXPECT_EQ(next["code"], 172);
      EXPECT_EQ(next["content"], turn);
    }
    json none = client->waitFor("event");
    EXPECT_EQ(none["code"], 198);
    EXPECT_TRUE(none["content"].is_null());
  }
  // The sender got only the refusal of code 200, none of its own events.
  for (;;) {
    // Reads with next() so that each message up to the refusal is checked. Others, such as
    // playerEntered for bob and carol, are passed over.
    auto message = a->next();
    ASSERT_TRUE(message.has_value());
    ASSERT_NE((*message)["type"], "event");
    if ((*message)["type"] == "error") {
      EXPECT_EQ((*message)["code"], "BadEventCode");
      break;
    }
  }

  // Events are not stored: a later joiner sees none of them; a non-member cannot raise any.
  auto d = server.roomsClient("dave", false);
  d->send(json{{"type", "raiseEvent"}, {"code", 50}, {"content", "3;1"}});
  EXPECT_EQ(d->waitFor("error")["code"], "NotInRoom");
  d->send(json{{"type", "joinRoom"}, {"name", "match"}});
  ASSERT_FALSE(d->waitFor("joined").is_null());
  b->send(json{{"type", "raiseEvent"}, {"code", 179}, {"content", 0}});
  // Takes the very next message instead of waiting for a type, so a replayed earlier event would
  // show up here in place of bob's 179.
  auto ready = d->next();
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ((*ready)["type"], "event");
  EXPECT_EQ((*ready)["sender"], 2);
  EXPECT_EQ((*ready)["code"], 179);

  // Content of another shape than none, int32 or text is refused.
  for (const json& content : {json(1.5), json(true), json::array(), json(4294967296LL)}) {
    a->send(json{{"type", "raiseEvent"}, {"code", 50}, {"content", content}});
    EXPECT_EQ(a->waitFor("error")["code"], "BadContent") << content.dump();
  }
}

TEST(RoomsSocket, ATokenOnlyAuthenticatesItsOwnUserForRooms) {
  TestServer server;
  struct Case {
    const char* what;
    std::string user;
    std::string token;
  };
  // Each case spoils one thing: the user, the service, the token text, the expiry (one second in
  // the past) or the signing key.
  const Case cases[] = {
      {"alice's token as bob", "bob", server.roomsToken("alice")},
      {"a chat token for rooms", "alice", server.chatToken("alice")},
      {"a forged token", "alice", server.roomsToken("alice") + "x"},
      {"an expired token", "alice", server.tokens.issue("rooms", "alice", std::chrono::seconds(-1))},
      {"a token of another key", "alice", server::ServiceTokens(std::string(32, 'z')).issue("rooms", "alice", 60s)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case, because a refused authentication ends in a close with 1008,
    // the WebSocket code for a policy violation.
    TestClient client(server.port(), "/rooms");
    EXPECT_FALSE(client.authenticate(c.user, c.token));
    EXPECT_EQ(client.closeCode(), 1008);
  }
  // Any request before authentication is answered with an error first and then closed in the same
  // way.
  TestClient early(server.port(), "/rooms");
  early.send(json{{"type", "joinLobby"}});
  EXPECT_EQ(early.waitFor("error")["code"], "AuthFailed");
  EXPECT_EQ(early.closeCode(), 1008);
  // The counterpart to the refusals: an unspoiled token from the same server is accepted.
  TestClient good(server.port(), "/rooms");
  EXPECT_TRUE(good.authenticate("alice", server.roomsToken("alice")));
}

TEST(RoomsSocket, AppVersionsNeverSeeEachOthersRooms) {
  TestServer server;
  auto current = server.roomsClient("alice", false);
  current->send(json{{"type", "createRoom"}, {"name", "12345678"}});
  ASSERT_FALSE(current->waitFor("joined").is_null());

  TestClient old(server.port(), "/rooms");
  // The third argument is the app version; alice's client keeps the default one. Bob then tries
  // the three ways to a room: the list, the name and a random join.
  ASSERT_TRUE(old.authenticate("bob", server.roomsToken("bob"), "1.3"));
  old.send(json{{"type", "joinLobby"}});
  EXPECT_TRUE(old.waitFor("lobbyJoined")["rooms"].empty());
  old.send(json{{"type", "joinRoom"}, {"name", "12345678"}});
  EXPECT_EQ(old.waitFor("error")["code"], "NotFound");
  // Sent without any filter, so only the version can keep alice's open room from matching.
  old.send(json{{"type", "joinRandom"}});
  EXPECT_EQ(old.waitFor("error")["code"], "NoMatch");
}

TEST(RoomsSocket, ATokenFromTheBackendOpensTheRoomService) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's data. A
  // directory left by an earlier process with the same id is cleared before use.
  const fs::path data = fs::temp_directory_path() / ("qs-rooms-backend-" + std::to_string(::getpid()));
  fs::remove_all(data);
  server::BackendSettings settings;
  settings.dataDir = data;
  settings.dbUrl = "sqlite:";
  settings.tokenKey = std::string(32, 'k');  // the key of TestServer's tokens
  std::string error;
  auto backend = server::openBackend(settings, error);
  ASSERT_TRUE(backend) << error;
  {
    // The server is given a plain pointer to the backend, so the inner block ends the server and
    // its clients before the backend is released.
    TestServer server(TestServer::shortTimeouts(), backend.get());
    std::string login = httpPost(server.port(), "/backend/login/custom", R"({"customId":"device-1","createAccount":true})");
    const std::string account = jsonText(login, "accountId");
    const std::string session = jsonText(login, "sessionToken");
    ASSERT_FALSE(account.empty()) << login;
    // The session token from the login authorises this request, and the answer is a separate token
    // for the rooms service. That one, not the session token, opens the socket.
    std::string token = jsonText(httpPost(server.port(), "/backend/token", R"({"service":"rooms"})", session), "token");
    ASSERT_FALSE(token.empty());
    TestClient client(server.port(), "/rooms");
    EXPECT_TRUE(client.authenticate(account, token));
    TestClient other(server.port(), "/rooms");
    // The token is the one just accepted, so only the user name can cause this refusal.
    EXPECT_FALSE(other.authenticate("SOMEONEELSE00000", token));
  }
  // The backend goes before its directory, so the files are not removed while it still uses them.
  backend.reset();
  fs::remove_all(data);
}

}  // namespace
}  // namespace quorvana::testing
