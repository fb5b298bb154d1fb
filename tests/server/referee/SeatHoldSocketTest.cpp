// Held seats in the network server: a connection lost without a leave holds its seat, the
// account finds its match from any connection and takes the seat back with the match as held;
// strangers and late comers are refused with a reason. A ring that runs out has the server
// play the turn, marked AUTO, with its roll and move from the server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

json raise(int code, json content) { return {{"type", "raiseEvent"}, {"code", code}, {"content", std::move(content)}}; }

// The next event of `code` that reaches `client` (skipping others), or null.
json eventOf(TestClient& client, int code, std::chrono::milliseconds timeout = 5s) {
  return client.waitForEvent(code, timeout);
}

// alice and bob in a refereed two-seat room, their match started and both ready; the room's name.
std::string startedMatch(TestServer& server, TestClient& alice, TestClient& bob) {
  alice.send(json{{"type", "createRoom"},
                  {"options", {{"maxPlayers", 2}, {"customProperties", {{"m", "ClassicTwoPlayer500"}, {"fp", 0}}}}}});
  const json created = alice.waitFor("joined");
  const std::string room = created["room"]["name"];
  bob.send(json{{"type", "joinRoom"}, {"name", room}});
  EXPECT_FALSE(bob.waitFor("joined").is_null());
  alice.send(json{{"type", "setProperties"}, {"isOpen", false}});
  alice.send(raise(174, "alice;bob"));
  EXPECT_FALSE(eventOf(bob, 174).is_null());
  alice.send(raise(179, "00112233445566778899aabbccddeeff"));
  bob.send(raise(179, "0123456789abcdef0123456789abcdef"));
  EXPECT_FALSE(eventOf(alice, 179).is_null());
  (void)server;
  return room;
}

json findMatch(TestClient& client) {
  client.send(json{{"type", "findMatch"}});
  return client.waitFor("heldMatch");
}

TEST(SeatHoldSocket, ADroppedPlayerFindsHisMatchAndTakesHisSeatBackAndOthersAreRefused) {
  auto config = TestServer::shortTimeouts();
  config.refereeMatches = true;
  TestServer server(config);
  auto alice = server.roomsClient("alice", false);
  auto bob = server.roomsClient("bob", false);
  const std::string room = startedMatch(server, *alice, *bob);
  alice->send(raise(60, 0));
  ASSERT_FALSE(eventOf(*alice, 50).is_null());
  alice->send(raise(175, "Good luck;alice"));
  ASSERT_FALSE(eventOf(*bob, 175).is_null());

  bob.reset();  // his connection is lost: no leave
  const json away = eventOf(*alice, 68);
  ASSERT_FALSE(away.is_null());
  EXPECT_EQ(away["sender"], 0);
  EXPECT_EQ(away["content"].get<std::string>().rfind("1;away;", 0), 0u) << away;

  // A stranger has no match to go back to, and may not take bob's seat.
  auto carol = server.roomsClient("carol", false);
  EXPECT_TRUE(findMatch(*carol)["name"].is_null());
  carol->send(json{{"type", "rejoinMatch"}, {"name", room}});
  const json refused = carol->waitFor("error");
  EXPECT_EQ(refused["op"], "rejoinMatch");
  EXPECT_EQ(refused["code"], "NotYourSeat");
  carol->send(json{{"type", "rejoinMatch"}, {"name", "0000000000000000"}});
  EXPECT_EQ(carol->waitFor("error")["code"], "NotFound");

  // Bob again, on a new connection: his match is offered and he is handed it as it stands.
  auto back = server.roomsClient("bob", false);
  EXPECT_EQ(findMatch(*back)["name"], room);
  back->send(json{{"type", "rejoinMatch"}, {"name", room}});
  const json joined = back->waitFor("joined");
  ASSERT_FALSE(joined.is_null());
  EXPECT_EQ(joined["room"]["customProperties"]["mi"], "1");
  const json resume = eventOf(*back, 71);
  ASSERT_FALSE(resume.is_null());
  const json held = json::parse(resume["content"].get<std::string>());
  EXPECT_EQ(held["seat"], 1);
  EXPECT_EQ(held["seats"], json({"alice", "bob"}));
  EXPECT_EQ(held["turn"], 0);
  EXPECT_EQ(held["draws"].size(), 1u);
  EXPECT_GT(held["ringMs"].get<int>(), 0);
  EXPECT_EQ(held["presence"], json({"here", "here"}));
  ASSERT_EQ(held["chat"].size(), 1u) << "the match's last chat bubbles";
  EXPECT_EQ(held["chat"][0]["content"], "Good luck;alice");
  EXPECT_EQ(held["chat"][0]["sender"], "alice");
  EXPECT_EQ(eventOf(*alice, 68)["content"], "1;here;0");
  EXPECT_TRUE(findMatch(*back)["name"].is_null());

  // Alice leaves: the match is over, and a rejoin now is refused.
  alice->send(json{{"type", "leaveRoom"}});
  EXPECT_FALSE(eventOf(*back, 64).is_null());  // the seed revealed: the match was decided
  auto again = server.roomsClient("alice", false);
  again->send(json{{"type", "rejoinMatch"}, {"name", room}});
  EXPECT_EQ(again->waitFor("error")["code"], "MatchOver");
}

TEST(SeatHoldSocket, ARingThatRunsOutHasTheServerPlayTheTurnMarkedAuto) {
  auto config = TestServer::shortTimeouts();
  config.refereeMatches = true;
  config.turnRing = 1000ms;
  TestServer server(config);
  auto alice = server.roomsClient("alice", false);
  auto bob = server.roomsClient("bob", false);
  startedMatch(server, *alice, *bob);
  // Alice (on turn) does nothing: after the ring and the network's grace the server plays for her.
  const json mark = eventOf(*bob, 69, 6s);
  ASSERT_FALSE(mark.is_null());
  EXPECT_EQ(mark["sender"], 0);
  EXPECT_EQ(mark["content"], "0;1");
  const json roll = eventOf(*bob, 50);
  EXPECT_EQ(roll["sender"], 0);
  const std::string value = roll["content"].get<std::string>().substr(0, 1);
  // Either it moves a pawn out on a six (a PawnMove from the server) or the turn passes.
  const json next = bob->waitFor("event", 5s);
  ASSERT_FALSE(next.is_null());
  EXPECT_EQ(next["sender"], 0);
  if (value == "6") {
    EXPECT_EQ(next["code"], 51);
    EXPECT_EQ(next["content"].get<std::string>().substr(1), ";0;6");
  } else {
    EXPECT_EQ(next["code"], 172);
    EXPECT_EQ(next["content"], 0);
  }
}

}  // namespace
}  // namespace quorvana::testing
