// The chat service through real sockets: channels, private messages between two accounts,
// and presence of registered friends, going offline included.

#include <gtest/gtest.h>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

// setStatus has no answer: a private message to oneself comes back after it was applied.
void settle(TestClient& client, const std::string& user) {
  client.send(json{{"type", "privateMessage"}, {"target", user}, {"message", "sync"}});
  EXPECT_FALSE(client.waitFor("privateMessage").is_null());
}

std::unique_ptr<TestClient> chatClient(TestServer& server, const std::string& user) {
  auto client = std::make_unique<TestClient>(server.port(), "/chat");
  EXPECT_TRUE(client->authenticate(user, server.chatToken(user)));
  return client;
}

TEST(ChatSocket, PresenceAndPrivateMessagesBetweenTwoAccounts) {
  TestServer server;
  auto alice = chatClient(server, "alice");
  auto bob = chatClient(server, "bob");

  alice->send(json{{"type", "subscribe"}, {"channels", {"invitationsChannel"}}});
  EXPECT_EQ(alice->waitFor("subscribed")["channels"], (json{"invitationsChannel"}));
  alice->send(json{{"type", "setStatus"}, {"status", 2}});
  settle(*alice, "alice");

  // Registering a friend answers his current status at once: online, or 0 when unknown.
  bob->send(json{{"type", "addFriends"}, {"users", {"alice", "nobody"}}});
  EXPECT_EQ(bob->waitFor("status"), (json{{"type", "status"}, {"user", "alice"}, {"status", 2}}));
  EXPECT_EQ(bob->waitFor("status"), (json{{"type", "status"}, {"user", "nobody"}, {"status", 0}}));
  alice->send(json{{"type", "addFriends"}, {"users", {"bob"}}});
  EXPECT_EQ(alice->waitFor("status")["status"], 0);
  bob->send(json{{"type", "setStatus"}, {"status", 2}});
  EXPECT_EQ(alice->waitFor("status"), (json{{"type", "status"}, {"user", "bob"}, {"status", 2}}));

  // A private message reaches its target and comes back to its sender.
  const std::string invite = "INVITE_TO_PLAY_PRIVATE;Alice;500;12345678";
  alice->send(json{{"type", "privateMessage"}, {"target", "bob"}, {"message", invite}});
  json expected = {{"type", "privateMessage"}, {"sender", "alice"}, {"target", "bob"}, {"message", invite}};
  EXPECT_EQ(bob->waitFor("privateMessage"), expected);
  EXPECT_EQ(alice->waitFor("privateMessage"), expected);

  // Channel messages go to the subscribers, the sender included.
  bob->send(json{{"type", "subscribe"}, {"channels", {"invitationsChannel"}}});
  ASSERT_FALSE(bob->waitFor("subscribed").is_null());
  bob->send(json{{"type", "publish"}, {"channel", "invitationsChannel"}, {"message", "hi"}});
  EXPECT_EQ(alice->waitFor("channelMessage")["sender"], "bob");
  EXPECT_EQ(bob->waitFor("channelMessage")["message"], "hi");

  // After removeFriends, bob no longer hears of alice; alice hears bob go offline.
  bob->send(json{{"type", "removeFriends"}, {"users", {"alice"}}});
  bob->send(json{{"type", "setStatus"}, {"status", 3}});
  EXPECT_EQ(alice->waitFor("status")["status"], 3);
  alice->send(json{{"type", "setStatus"}, {"status", 4}});
  settle(*alice, "alice");
  bob->send(json{{"type", "privateMessage"}, {"target", "bob"}, {"message", "sync"}});
  for (auto message = bob->next(); message; message = bob->next()) {
    ASSERT_NE((*message)["type"], "status") << "bob still hears of alice";
    if ((*message)["type"] == "privateMessage" && (*message)["message"] == "sync") break;
  }
  bob.reset();
  EXPECT_EQ(alice->waitFor("status"), (json{{"type", "status"}, {"user", "bob"}, {"status", 0}}));

  // Bad requests get an error and leave the connection usable.
  alice->send(json{{"type", "setStatus"}, {"status", 300}});
  EXPECT_EQ(alice->waitFor("error")["code"], "BadStatus");
  alice->send(json{{"type", "privateMessage"}, {"target", "bob"}, {"message", std::string(5000, 'x')}});
  EXPECT_EQ(alice->waitFor("error")["code"], "TooLong");
  alice->send(json{{"type", "addFriends"}, {"users", {1, 2}}});
  EXPECT_EQ(alice->waitFor("error")["code"], "BadMessage");
  alice->send(json{{"type", "publish"}, {"channel", "notSubscribed"}, {"message", "x"}});
  EXPECT_EQ(alice->waitFor("error")["code"], "BadName");
}

TEST(ChatSocket, ATokenOnlyAuthenticatesItsOwnUserForChat) {
  TestServer server;
  for (const std::string& token : {server.chatToken("alice"), server.roomsToken("bob")}) {
    TestClient client(server.port(), "/chat");
    EXPECT_FALSE(client.authenticate("bob", token));
    EXPECT_EQ(client.closeCode(), 1008);
  }
}

TEST(ChatSocket, ABlackholedFriendIsSeenGoingOffline) {
  TestServer server;
  auto alice = chatClient(server, "alice");
  auto bob = chatClient(server, "bob");
  bob->send(json{{"type", "setStatus"}, {"status", 2}});
  settle(*bob, "bob");
  alice->send(json{{"type", "addFriends"}, {"users", {"bob"}}});
  EXPECT_EQ(alice->waitFor("status")["status"], 2);
  // Bob neither reads nor answers pings from here on; the idle timeout ends him.
  EXPECT_EQ(alice->waitFor("status", 6s), (json{{"type", "status"}, {"user", "bob"}, {"status", 0}}));
}

}  // namespace
}  // namespace quorvana::testing
