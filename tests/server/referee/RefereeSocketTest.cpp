// The referee in the network server: a room's game events go to it on the room's loop; rolls
// come from the server to every member, the roller included; refused events reach only
// their sender; the dice commitment is in the room before the first roll.
#include <gtest/gtest.h>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

json raise(int code, json content) { return {{"type", "raiseEvent"}, {"code", code}, {"content", std::move(content)}}; }

// The next event message of `client` (skipping other messages), or null.
json nextEvent(TestClient& client) { return client.waitFor("event", 3s); }

TEST(RefereeSocket, RollsComeFromTheServerToEveryoneAndRefusalsOnlyToTheSender) {
  auto config = TestServer::shortTimeouts();
  config.refereeMatches = true;
  TestServer server(config);
  auto alice = server.roomsClient("alice", false);
  auto bob = server.roomsClient("bob", false);
  alice->send(json{{"type", "createRoom"},
                   {"options", {{"maxPlayers", 2}, {"customProperties", {{"m", "ClassicTwoPlayer500"}, {"fp", 0}}}}}});
  const json created = alice->waitFor("joined");
  ASSERT_FALSE(created.is_null());
  bob->send(json{{"type", "joinRoom"}, {"name", created["room"]["name"]}});
  ASSERT_FALSE(bob->waitFor("joined").is_null());

  // The master starts the match: the commitment and the match id reach both first.
  alice->send(raise(174, "alice;bob"));
  const json published = bob->waitFor("propertiesChanged");
  ASSERT_FALSE(published.is_null());
  EXPECT_EQ(published["by"], 0);
  EXPECT_EQ(published["properties"]["dc"].get<std::string>().size(), 64u);
  EXPECT_EQ(published["properties"]["mi"], "1");
  EXPECT_EQ(nextEvent(*bob)["code"], 174);
  EXPECT_FALSE(alice->waitFor("propertiesChanged").is_null());

  alice->send(raise(179, "00112233445566778899aabbccddeeff"));
  bob->send(raise(179, "0123456789abcdef0123456789abcdef"));
  const json ready = nextEvent(*bob);
  EXPECT_EQ(ready["code"], 179);
  EXPECT_EQ(ready["content"], 0);  // relayed in the shape the devices count
  EXPECT_EQ(nextEvent(*alice)["code"], 179);

  // Out of turn, and a value of its own: refused to the sender alone.
  bob->send(raise(60, 1));  // his own seat, but alice (seat 0) is on turn
  const json notHisTurn = nextEvent(*bob);
  EXPECT_EQ(notHisTurn["code"], 62);
  EXPECT_EQ(notHisTurn["sender"], 0);
  EXPECT_EQ(notHisTurn["content"], "60;NotYourTurn;it is not your turn");
  alice->send(raise(50, "6;0"));
  EXPECT_EQ(nextEvent(*alice)["content"], "50;RollValue;only the server rolls the dice");
  bob->send(raise(60, 0));  // for alice's seat
  EXPECT_EQ(nextEvent(*bob)["content"], "60;ForgedSender;the event names another player");

  // The roll asked for properly: the server's value, to both, the first draw of the stream.
  alice->send(raise(60, 0));
  for (TestClient* client : {alice.get(), bob.get()}) {
    const json roll = nextEvent(*client);
    EXPECT_EQ(roll["code"], 50);
    EXPECT_EQ(roll["sender"], 0);
    const std::string content = roll["content"];
    EXPECT_TRUE(content.size() == 5 && content[0] >= '1' && content[0] <= '6' && content.substr(1) == ";0;1") << content;
  }
  // Bob never saw alice's own roll value nor either refusal: his next event is a fresh one.
  bob->send(raise(175, "hello;bob"));
  EXPECT_EQ(nextEvent(*alice)["code"], 175);  // chat is not the referee's: relayed as ever
}

}  // namespace
}  // namespace quorvana::testing
