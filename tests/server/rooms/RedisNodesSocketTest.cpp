// Three room servers in this process sharing one throwaway redis-server, through real
// sockets: a client of any node is sent to the node that holds its room, two searches on
// two nodes at the same moment meet, the events of a room whose members came in through
// different nodes arrive exactly once and in order, and friends on other nodes hear of
// status changes.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>

#include "net/TestClient.h"
#include "server/chat/RedisPresence.h"
#include "server/redis/RedisNode.h"
#include "server/rooms/RedisLobby.h"
#include "support/RedisServer.h"

namespace quorvana::testing {
namespace {

json quickOptions() {
  return {{"maxPlayers", 2}, {"customProperties", {{"m", "QuickTwoPlayer100"}}}, {"lobbyKeys", {"m"}}};
}

struct Node {
  // Events as fast as a test can send them: the message budget is not what is tested here.
  static server::net::ServerConfig config(bool refereed) {
    auto config = TestServer::shortTimeouts();
    config.refereeMatches = refereed;
    config.messageRate = 1e6;
    config.messageBurst = 1e6;
    // Clients left unread a moment stay; one that vanished is noticed within this.
    config.idleTimeout = std::chrono::milliseconds(4000);
    return config;
  }

  explicit Node(const server::redis::RedisAddress& address, bool refereed = false)
      : node(address, "", std::chrono::milliseconds(3000)),
        lobby(node),
        presence(node),
        server(config(refereed), nullptr, server::net::SharedDirectory{&lobby, &presence}) {
    node.setPublicUrl("ws://127.0.0.1:" + std::to_string(server.port()));
    std::string error;
    if (!node.start(error)) throw std::runtime_error(error);
  }
  server::redis::RedisNode node;
  server::rooms::RedisLobby lobby;
  server::chat::RedisPresence presence;
  TestServer server;
};

class RedisNodes : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string why = redis_.start();
    ASSERT_TRUE(why.empty()) << why;
    for (auto& node : nodes_) node = std::make_unique<Node>(redis_.address(), refereed_);
  }
  bool refereed_ = false;

  // A rooms client of node `index`, authenticated as `user`.
  std::unique_ptr<TestClient> client(std::size_t index, const std::string& user) {
    auto c = std::make_unique<TestClient>(nodes_[index]->server.port(), "/rooms");
    EXPECT_TRUE(c->authenticate(user, nodes_[index]->server.roomsToken(user)));
    return c;
  }

  // The node whose room service is at `url`.
  std::size_t nodeAt(const std::string& url) const {
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
      if (url == "ws://127.0.0.1:" + std::to_string(nodes_[i]->server.port()) + "/rooms") return i;
    }
    ADD_FAILURE() << "no node at " << url;
    return 0;
  }

  // What a client does with a redirect: a connection to the named node, then the join by
  // name there. The answer, a joined or an error.
  json follow(std::unique_ptr<TestClient>& c, const json& redirect, const std::string& user) {
    const std::size_t target = nodeAt(redirect.value("url", ""));
    c = client(target, user);
    c->send(json{{"type", "joinRoom"}, {"name", redirect["name"]}, {"seat", redirect.value("seat", false)}});
    for (int i = 0; i < 20; ++i) {
      auto answer = c->next();
      if (!answer) return nullptr;
      if ((*answer)["type"] == "joined" || (*answer)["type"] == "error") return *answer;
    }
    return nullptr;
  }

  // Sends `request` and answers the joined it ends with, following one redirect.
  json enter(std::unique_ptr<TestClient>& c, const json& request, const std::string& user) {
    c->send(request);
    for (int i = 0; i < 20; ++i) {
      auto answer = c->next();
      if (!answer) return nullptr;
      if ((*answer)["type"] == "redirect") return follow(c, *answer, user);
      if ((*answer)["type"] == "joined" || (*answer)["type"] == "error") return *answer;
    }
    return nullptr;
  }

  RedisServer redis_;
  std::array<std::unique_ptr<Node>, 3> nodes_;
};

TEST_F(RedisNodes, AClientOfAnyNodeIsSentToTheRoomsNode) {
  auto host = client(0, "host");
  host->send(json{{"type", "createRoom"}, {"name", "shared-room"}, {"options", quickOptions()}});
  ASSERT_FALSE(host->waitFor("joined").is_null());

  // The lobby of another node lists it; a second room of that name is refused on any node.
  auto watcher = client(2, "watcher");
  watcher->send(json{{"type", "joinLobby"}});
  json list = watcher->waitFor("lobbyJoined");
  ASSERT_EQ(list["rooms"].size(), 1u);
  EXPECT_EQ(list["rooms"][0]["name"], "shared-room");
  auto rival = client(2, "rival");
  rival->send(json{{"type", "createRoom"}, {"name", "shared-room"}});
  EXPECT_EQ(rival->waitFor("error")["code"], "NameTaken");

  auto guest = client(1, "guest");
  guest->send(json{{"type", "joinRoom"}, {"name", "shared-room"}});
  json redirect = guest->waitFor("redirect");
  ASSERT_FALSE(redirect.is_null());
  EXPECT_EQ(redirect["op"], "joinRoom");
  EXPECT_EQ(redirect["name"], "shared-room");
  EXPECT_EQ(nodeAt(redirect["url"]), 0u);
  json joined = follow(guest, redirect, "guest");
  ASSERT_EQ(joined["type"], "joined") << joined.dump();
  EXPECT_EQ(joined["room"]["players"].size(), 2u);
  EXPECT_FALSE(host->waitFor("playerEntered").is_null());

  // A random join from the third node is sent there too; the room is full now.
  auto late = client(2, "late");
  late->send(json{{"type", "joinRandom"}, {"expected", {{"m", "QuickTwoPlayer100"}}}});
  EXPECT_EQ(late->waitFor("error")["code"], "NoMatch");
  // A name nobody holds is not found anywhere.
  late->send(json{{"type", "joinRoom"}, {"name", "nowhere"}});
  EXPECT_EQ(late->waitFor("error")["code"], "NotFound");

  // The lobby of the other node sees the room fill up and go.
  host.reset();
  guest.reset();
  bool removed = false;
  for (int i = 0; i < 100 && !removed; ++i) {
    json update = watcher->waitFor("roomListUpdate");
    if (update.is_null()) break;
    for (const auto& name : update["removed"]) removed = removed || name == "shared-room";
  }
  EXPECT_TRUE(removed);
}

TEST_F(RedisNodes, SearchesThroughDifferentNodesAtTheSameMomentMeet) {
  constexpr int kPairs = 6;
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < 2 * kPairs; ++i) clients.push_back(client(static_cast<std::size_t>(i) % 3, "p" + std::to_string(i)));
  const json search = {{"type", "joinRandomOrCreate"}, {"expected", {{"m", "QuickTwoPlayer100"}}}, {"maxPlayers", 2},
                       {"options", quickOptions()}};
  // Every search is on its way before any answer is read.
  for (auto& c : clients) c->send(search);
  std::map<std::string, int> members;
  for (int i = 0; i < 2 * kPairs; ++i) {
    json answer;
    for (int step = 0; step < 20; ++step) {
      auto next = clients[static_cast<std::size_t>(i)]->next();
      if (!next) break;
      if ((*next)["type"] == "redirect") {
        answer = follow(clients[static_cast<std::size_t>(i)], *next, "p" + std::to_string(i));
        break;
      }
      if ((*next)["type"] == "joined" || (*next)["type"] == "error") {
        answer = *next;
        break;
      }
    }
    ASSERT_EQ(answer.value("type", ""), "joined") << answer.dump();
    ++members[answer["room"]["name"]];
  }
  EXPECT_EQ(members.size(), static_cast<std::size_t>(kPairs)) << "no search made a room while another waited";
  for (const auto& [room, count] : members) EXPECT_EQ(count, 2) << room;
}

// Members of one room came in through three nodes and ended on the room's node: each sends
// numbered events in frames as fast as it can while the others are still arriving, and each
// receives every other member's events exactly once, in order, and none of its own.
TEST_F(RedisNodes, EventsOfMembersWhoCameThroughOtherNodesArriveOnceAndInOrder) {
  constexpr int kMembers = 3;
  constexpr int kEvents = 600;
  std::vector<std::unique_ptr<TestClient>> members;
  auto first = client(0, "m0");
  json made = enter(first, json{{"type", "createRoom"}, {"name", "ordered"}, {"options", {{"maxPlayers", kMembers}}}}, "m0");
  ASSERT_EQ(made.value("type", ""), "joined");
  members.push_back(std::move(first));
  std::map<std::string, int> actorOf{{"m0", 1}};
  for (int i = 1; i < kMembers; ++i) {
    const std::string user = "m" + std::to_string(i);
    auto c = client(static_cast<std::size_t>(i), user);
    json joined = enter(c, json{{"type", "joinRoom"}, {"name", "ordered"}}, user);
    ASSERT_EQ(joined.value("type", ""), "joined") << joined.dump();
    EXPECT_EQ(c.get() != nullptr, true);
    actorOf[user] = joined["room"]["myActor"];
    members.push_back(std::move(c));
  }
  std::vector<std::thread> senders;
  for (int m = 0; m < kMembers; ++m) {
    senders.emplace_back([&, m] {
      for (int start = 0; start < kEvents; start += 50) {
        std::string frame;
        for (int n = start; n < start + 50; ++n) {
          frame += json{{"type", "raiseEvent"}, {"code", 1}, {"content", n}}.dump() + "\n";
        }
        frame.pop_back();
        members[static_cast<std::size_t>(m)]->send(frame);
      }
    });
  }
  for (auto& sender : senders) sender.join();
  for (int m = 0; m < kMembers; ++m) {
    std::map<int, int> nextFrom;  // sender actor -> next number expected
    int received = 0;
    const int self = actorOf["m" + std::to_string(m)];
    while (received < (kMembers - 1) * kEvents) {
      auto message = members[static_cast<std::size_t>(m)]->next();
      ASSERT_TRUE(message) << "member " << m << " got " << received << " events";
      if ((*message)["type"] != "event") continue;
      const int sender = (*message)["sender"];
      ASSERT_NE(sender, self) << "an own event came back";
      ASSERT_EQ((*message)["content"].get<int>(), nextFrom[sender]) << "from " << sender;
      ++nextFrom[sender];
      ++received;
    }
  }
}

class RefereedNodes : public RedisNodes {
 protected:
  RefereedNodes() { refereed_ = true; }
};

// The referee of a match is the room's own node: a member who came in through another node
// asks there to roll, and both members get that node's roll.
TEST_F(RefereedNodes, AMatchIsRefereedOnTheNodeThatHoldsItsRoom) {
  auto host = client(0, "host");
  host->send(json{{"type", "createRoom"}, {"name", "refereed-room"},
                  {"options", {{"maxPlayers", 2}, {"customProperties", {{"m", "ClassicTwoPlayer100"}, {"fp", 1}}}}}});
  ASSERT_FALSE(host->waitFor("joined").is_null());
  auto guest = client(2, "guest");
  json joined = enter(guest, json{{"type", "joinRoom"}, {"name", "refereed-room"}}, "guest");
  ASSERT_EQ(joined["type"], "joined") << joined.dump();

  host->send(json{{"type", "raiseEvent"}, {"code", 174}, {"content", "host;guest"}});
  EXPECT_EQ(guest->waitFor("propertiesChanged")["properties"]["mi"], "1");
  // "guest" < "host": the guest is seat 0, the host seat 1, and fp names seat 1.
  auto eventWithCode = [](TestClient& member, int code) {
    json event = json::object();
    for (int i = 0; i < 5 && event.is_object() && event.value("code", -1) != code; ++i) event = member.waitFor("event");
    return event;
  };
  guest->send(json{{"type", "raiseEvent"}, {"code", 60}, {"content", 0}});
  EXPECT_EQ(eventWithCode(*guest, 62)["content"], "60;NotYourTurn;it is not your turn");
  host->send(json{{"type", "raiseEvent"}, {"code", 60}, {"content", 1}});
  for (TestClient* member : {host.get(), guest.get()}) {
    const json roll = eventWithCode(*member, 50);
    EXPECT_EQ(roll["sender"], 0);
    EXPECT_EQ(roll["content"].get<std::string>().substr(1), ";1;1");
  }
}

// A player whose device comes back through another node is told of his held match there and
// sent to the match's node, where he takes his seat back; a stranger is refused as on one node,
// and the lobby forgets the seat once it is taken back.
TEST_F(RefereedNodes, ADroppedPlayerBackOnAnotherNodeIsSentToHisHeldSeat) {
  auto raise = [](int code, json content) { return json{{"type", "raiseEvent"}, {"code", code}, {"content", std::move(content)}}; };
  auto alice = client(0, "alice");
  alice->send(json{{"type", "createRoom"},
                   {"options", {{"maxPlayers", 2}, {"customProperties", {{"m", "ClassicTwoPlayer500"}, {"fp", 0}}}}}});
  const std::string room = alice->waitFor("joined")["room"]["name"];
  auto bob = client(0, "bob");
  bob->send(json{{"type", "joinRoom"}, {"name", room}});
  ASSERT_FALSE(bob->waitFor("joined").is_null());
  alice->send(json{{"type", "setProperties"}, {"isOpen", false}});
  alice->send(raise(174, "alice;bob"));
  ASSERT_FALSE(bob->waitForEvent(174).is_null());
  alice->send(raise(179, "00112233445566778899aabbccddeeff"));
  bob->send(raise(179, "0123456789abcdef0123456789abcdef"));
  ASSERT_FALSE(alice->waitForEvent(179).is_null());

  bob.reset();  // his connection is lost: no leave
  ASSERT_EQ(alice->waitForEvent(68)["content"].get<std::string>().rfind("1;away;", 0), 0u);

  auto findMatch = [](TestClient& c) {
    c.send(json{{"type", "findMatch"}});
    return c.waitFor("heldMatch");
  };
  // Asks node 1 to rejoin the room and follows its redirect with the rejoin on the named node.
  auto rejoinThroughNodeOne = [&](std::unique_ptr<TestClient>& c, const std::string& user) {
    c->send(json{{"type", "rejoinMatch"}, {"name", room}});
    const json redirect = c->waitFor("redirect");
    if (redirect.is_null()) return json{{"type", "no redirect"}};
    EXPECT_EQ(redirect["op"], "rejoinMatch");
    EXPECT_EQ(nodeAt(redirect.value("url", "")), 0u);
    c = client(nodeAt(redirect.value("url", "")), user);
    c->send(json{{"type", "rejoinMatch"}, {"name", redirect["name"]}});
    for (int i = 0; i < 20; ++i) {
      auto answer = c->next();
      if (!answer) break;
      if ((*answer)["type"] == "joined" || (*answer)["type"] == "error") return *answer;
    }
    return json{{"type", "no answer"}};
  };

  auto carol = client(1, "carol");
  EXPECT_TRUE(findMatch(*carol)["name"].is_null());
  const json refused = rejoinThroughNodeOne(carol, "carol");
  EXPECT_EQ(refused.value("code", ""), "NotYourSeat") << refused;

  auto back = client(1, "bob");
  EXPECT_EQ(findMatch(*back)["name"], room);
  const json joined = rejoinThroughNodeOne(back, "bob");
  ASSERT_EQ(joined.value("type", ""), "joined") << joined;
  const json resume = back->waitForEvent(71);
  ASSERT_FALSE(resume.is_null());
  EXPECT_EQ(json::parse(resume["content"].get<std::string>())["seat"], 1);
  EXPECT_EQ(alice->waitForEvent(68)["content"], "1;here;0");
  auto other = client(2, "bob");
  EXPECT_TRUE(findMatch(*other)["name"].is_null()) << "the seat is his again: no match held for him";
}

TEST_F(RedisNodes, AFriendOnAnotherNodeHearsOfStatusChanges) {
  for (auto& node : nodes_) ASSERT_TRUE(eventually([&] { return node->presence.listening(); }));
  auto chat = [&](std::size_t index, const std::string& user) {
    auto c = std::make_unique<TestClient>(nodes_[index]->server.port(), "/chat");
    EXPECT_TRUE(c->authenticate(user, nodes_[index]->server.chatToken(user)));
    return c;
  };
  auto ann = chat(0, "ann");
  auto bob = chat(1, "bob");
  ann->send(json{{"type", "setStatus"}, {"status", 2}});
  // Registered after ann set her status: her current one answers at once.
  ASSERT_TRUE(eventually([&] { return nodes_[1]->presence.status("ann") == 2; }));
  bob->send(json{{"type", "addFriends"}, {"users", {"ann"}}});
  EXPECT_EQ(bob->waitFor("status")["status"], 2);

  // Statuses of ann's that bob hears until `wanted` (a repeat of the one before may come
  // first: the change that bob's registration already answered can still be on its way).
  auto heardUntil = [&](int wanted, std::chrono::milliseconds bound) {
    std::vector<int> heard;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
      json status = bob->waitFor("status", std::chrono::duration_cast<std::chrono::milliseconds>(
                                               deadline - std::chrono::steady_clock::now()));
      if (status.is_null()) break;
      if (status["user"] != "ann") continue;
      heard.push_back(status["status"]);
      if (heard.back() == wanted) break;
    }
    return heard;
  };
  ann->send(json{{"type", "setStatus"}, {"status", 7}});
  auto heard = heardUntil(7, std::chrono::milliseconds(2000));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), 7);

  // A second connection of ann's on a third node keeps her online when the first ends.
  auto annAgain = chat(2, "ann");
  annAgain->send(json{{"type", "setStatus"}, {"status", 2}});
  heard = heardUntil(2, std::chrono::milliseconds(2000));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), 2);
  ann.reset();
  server::redis::RedisConnection admin(redis_.address());
  ASSERT_TRUE(eventually(
      [&] {
        auto held = admin.command({"HEXISTS", "quorvana:presence:ann", nodes_[0]->node.id()});
        return held && held->integer == 0;
      },
      std::chrono::milliseconds(6000)));
  annAgain->send(json{{"type", "setStatus"}, {"status", 5}});
  heard = heardUntil(5, std::chrono::milliseconds(2000));
  EXPECT_EQ(heard, std::vector<int>{5}) << "still online through node 2: no offline in between";
  annAgain.reset();
  heard = heardUntil(0, std::chrono::milliseconds(6000));
  EXPECT_EQ(heard, std::vector<int>{0});
}

}  // namespace
}  // namespace quorvana::testing
