// The room client's own side of the wire: against a scripted loopback peer (several messages
// in one frame, bad input, every way a connection ends) and against the real server's token
// check. What rooms do is the shared room-service suite's (tests/rooms).
#include <gtest/gtest.h>

#include <thread>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/NetLoop.h"
#include "platform/net/NetRoomClient.h"
#include "platform/net/LiveServer.h"
#include "platform/net/ScriptedPeer.h"
#include "rooms/RoomTrace.h"

namespace quorvana {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using testing::ScriptedPeer;

// Drives a room client through scripted conversations and compares what it notified, the state it
// is in and what the peer received. A Device joins a client to a trace that records its
// notifications as lines, and stepping the driver is what delivers them, so the tests step until a
// line or a state appears. Most scripts start by waiting for the auth message and answering it,
// which brings the client to the master. The last test uses the real server with real tokens. This
// io_context is never run; it only serves an acceptor that finds a free port.
asio::io_context& ioForPorts() {
  static asio::io_context io;
  return io;
}

// The first test looks for these values in the auth message: 1.4 as appVersion, the id as username
// and token-1 as Token. The scripted replies use the same id for this player.
const RoomConnectSettings kSettings{"1.4", "3F9A0C1D2E4B5A67", "3F9A0C1D2E4B5A67", "token-1"};
const std::string kAuthenticated = R"({"type":"authenticated","userId":"3F9A0C1D2E4B5A67"})";

// The client is built from the loop and the world, and the trace from the client, so they are
// declared in that order and destroyed in the opposite one.
struct Device {
  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  NetRoomClient client;
  testing::RoomTrace trace{client, client};
  explicit Device(const std::string& url) : client(loop, world, url) {}
  // Gives up after 5000 sleeps of 2 ms, at least 10 seconds. That is longer than the peer's read
  // timeout of 5 s, so a peer that gives up waiting ends its side first.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      driver.step();
    }
    return done();
  }
  bool disconnected() const { return client.connectionState() == RoomConnectionState::Disconnected; }
};

TEST(NetRoomClient, TheLinesOfOneMessageArriveInOrderAtAFrameOnTheMainThread) {
  // Both messages go out in one frame, each ended by a newline. The newline at the end must not
  // count as a further, empty message.
  ScriptedPeer peer({"<auth", kAuthenticated + "\n" +
                                  R"({"type":"lobbyJoined","rooms":[{"name":"r1","playerCount":1,"maxPlayers":2,"isOpen":true,"properties":{"m":"ClassicTwoPlayer500","pc":500}}]})" +
                                  "\n"});
  Device device(peer.url("/rooms"));
  // True only means that the attempt has started; how it ends is told later through the trace.
  ASSERT_TRUE(device.client.connect(kSettings));
  EXPECT_FALSE(device.client.connect(kSettings)) << "a second connect while connecting";
  EXPECT_TRUE(device.trace.lines.empty()) << "nothing is notified inside the call";
  ASSERT_TRUE(device.runUntil([&] { return device.trace.has("lobby"); }));
  EXPECT_EQ(device.trace.lines, (std::vector<std::string>{"master", "lobby"}));
  ASSERT_EQ(device.trace.list.size(), 1u);
  EXPECT_EQ(device.trace.list[0].name, "r1");
  // The values keep their JSON kinds: "m" arrives as a string and "pc" as the number 500.
  EXPECT_EQ(device.trace.list[0].properties.at("m"), RoomValue(std::string("ClassicTwoPlayer500")));
  EXPECT_EQ(device.trace.list[0].properties.at("pc"), RoomValue(500));
  EXPECT_EQ(device.client.connectionState(), RoomConnectionState::InLobby);
  EXPECT_FALSE(device.trace.offMainThread);

  // The script waits for the auth message before it sends anything, so the first recorded message
  // is the one to check.
  const auto sent = peer.received();
  ASSERT_FALSE(sent.empty());
  for (const char* field : {R"("type":"auth")", R"("username":"3F9A0C1D2E4B5A67")", R"("Token":"token-1")", R"("appVersion":"1.4")"})
    EXPECT_NE(sent[0].find(field), std::string::npos) << field << " in " << sent[0];
}

TEST(NetRoomClient, BadMessagesAreDroppedWithALogLineAndTheConnectionStays) {
  // Each entry breaks one message in its own way: no JSON, no object, an unknown type, or a field
  // of the wrong kind. The content 4294967296 is 2^32, which does not fit in 32 bits, and 2.5 is
  // not a whole number.
  const std::vector<std::string> bad = {
      "not json",
      "[1,2]",
      R"({"type":7})",
      R"({"type":"mystery"})",
      R"({"type":"event","code":"50","sender":1,"content":null})",
      R"({"type":"event","code":250,"sender":1})",
      R"({"type":"event","code":50,"sender":1,"content":2.5})",
      R"({"type":"event","code":50,"sender":1,"content":4294967296})",
      R"({"type":"playerEntered","player":{"actor":"x","name":"a"}})",
      R"({"type":"masterChanged","master":1.5})",
      R"({"type":"lobbyJoined","rooms":[{"name":1}]})",
      R"({"type":"roomListUpdate","changed":[],"removed":[3]})",
      R"({"type":"propertiesChanged","by":1,"properties":{"a":[1]}})",
  };
  // The bad messages stand between the two good ones. A WebSocket keeps their order, so once the
  // lobby is reported, all of them have been handled.
  std::vector<std::string> script = {"<auth", kAuthenticated};
  script.insert(script.end(), bad.begin(), bad.end());
  script.push_back(R"({"type":"lobbyJoined","rooms":[]})");
  ScriptedPeer peer(script);
  Device device(peer.url("/rooms"));
  ASSERT_TRUE(device.client.connect(kSettings));
  ASSERT_TRUE(device.runUntil([&] { return device.trace.has("lobby"); }));
  // One of the bad messages is itself a lobbyJoined. A single "lobby" line shows that it was
  // dropped whole and not notified in part.
  EXPECT_EQ(device.trace.lines, (std::vector<std::string>{"master", "lobby"}));
  // One log line for each bad message, 13 in all, so none is dropped silently or logged twice.
  EXPECT_EQ(device.world.log().countContaining("dropped"), bad.size());
  EXPECT_EQ(device.client.connectionState(), RoomConnectionState::InLobby);
}

// How each way of ending a connection is reported.
struct Ending {
  const char* name;
  std::vector<std::string> script;  // empty: nobody listens on the port
  // Makes the test call joinRoom once the master is reached; a script with a "<joinRoom" step
  // waits for that message.
  bool joinAfterMaster;
  RoomDisconnectCause cause;
};

TEST(NetRoomClient, EveryEndOfTheConnectionIsReportedOnceWithItsCause) {
  // The moment decides the cause: an end before authentication is ConnectFailed, unless the server
  // refused the token, and a later one is ConnectionLost. A bad or unasked "joined" ends the
  // connection, while the bad messages of the test above are only dropped.
  const Ending endings[] = {
      {"nobody listens", {}, false, RoomDisconnectCause::ConnectFailed},
      {"closed before authentication", {"<auth", "!close"}, false, RoomDisconnectCause::ConnectFailed},
      {"token refused",
       {"<auth", R"({"type":"error","op":"auth","code":"AuthFailed","reason":"bad token"})", "!close"},
       false,
       RoomDisconnectCause::AuthenticationFailed},
      {"closed at the master", {"<auth", kAuthenticated, "!close"}, false, RoomDisconnectCause::ConnectionLost},
      {"a joined room that does not parse",
       {"<auth", kAuthenticated, "<joinRoom", R"({"type":"joined","created":false,"room":{"name":""}})"},
       true,
       RoomDisconnectCause::ConnectionLost},
      {"a room joined without asking",
       {"<auth", kAuthenticated,
        R"({"type":"joined","created":false,"room":{"name":"r","myActor":2,"master":1,"maxPlayers":2,"isOpen":true,"isVisible":true,"customProperties":{},"lobbyKeys":[],"players":[]}})"},
       false,
       RoomDisconnectCause::ConnectionLost},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    std::unique_ptr<ScriptedPeer> peer;
    std::string url;
    if (ending.script.empty()) {
      asio::io_context context;
      // Port 0 lets the system pick a free port. The acceptor closes at the end of this block, so
      // the address then leads to a port where nobody listens.
      tcp::acceptor probe(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
      url = "ws://127.0.0.1:" + std::to_string(probe.local_endpoint().port()) + "/rooms";
    } else {
      peer = std::make_unique<ScriptedPeer>(ending.script);
      url = peer->url("/rooms");
    }
    // Declared after the peer and so destroyed before it. The peer's destructor joins a thread
    // that may still be reading until the client goes, so the other order would have to wait for
    // the read timeout.
    Device device(url);
    ASSERT_TRUE(device.client.connect(kSettings));
    if (ending.joinAfterMaster) {
      ASSERT_TRUE(device.runUntil([&] { return device.trace.has("master"); }));
      ASSERT_TRUE(device.client.joinRoom("r"));
    }
    ASSERT_TRUE(device.runUntil([&] { return device.disconnected(); }));
    // One more frame gives a second notice the chance to show up before the lines are counted.
    device.driver.step();
    const auto ends = device.trace.starting("disconnected");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::string("disconnected ") + testing::describe(ending.cause));
    EXPECT_FALSE(device.client.inRoom());
  }
}

TEST(NetRoomClient, RequestsOutOfTurnAreRefusedAndDisconnectIsAnsweredAtTheNextFrame) {
  ScriptedPeer peer({"<auth", kAuthenticated});
  Device device(peer.url("/rooms"));
  EXPECT_FALSE(device.client.joinLobby());
  EXPECT_FALSE(device.client.createRoom("", {}));
  EXPECT_FALSE(device.client.connect({"1.4", "a", "a", ""})) << "no token";
  // The refused calls above leave the client as it was, so a proper connect still works.
  ASSERT_TRUE(device.client.connect(kSettings));
  ASSERT_TRUE(device.runUntil([&] { return device.trace.has("master"); }));
  EXPECT_FALSE(device.client.raiseEvent(50, std::string("3;1"))) << "not in a room";
  EXPECT_FALSE(device.client.leaveRoom());
  EXPECT_FALSE(device.client.setRoomOpen(false));
  EXPECT_FALSE(device.client.leaveLobby());
  // The script has no step that answers a join, so this request stays open and the next one meets
  // it.
  ASSERT_TRUE(device.client.joinRoom("r"));
  EXPECT_FALSE(device.client.joinRandomRoom({}, 0)) << "a join is already on its way";

  device.client.disconnect();
  // The state changes inside the call, while the notice waits for the next frame.
  EXPECT_TRUE(device.disconnected());
  EXPECT_FALSE(device.trace.has("disconnected ClientDisconnect")) << "not inside the call";
  device.driver.step();
  EXPECT_EQ(device.trace.count("disconnected ClientDisconnect"), 1u);
  device.client.disconnect();  // already disconnected: nothing more
  device.driver.step();
  EXPECT_EQ(device.trace.starting("disconnected").size(), 1u);
}

// The answer of a server that holds room r9 to the join of this device.
const std::string kJoinedR9 =
    R"({"type":"joined","created":false,"room":{"name":"r9","myActor":2,"master":1,"maxPlayers":2,"isOpen":true,"isVisible":true,"customProperties":{},"lobbyKeys":["m"],"players":[{"actor":1,"name":"a"},{"actor":2,"name":"3F9A0C1D2E4B5A67"}]}})";

// Several servers of one lobby: a redirect takes the client to the room's server, where it
// authenticates with the same token and asks for the room by name; the game's request is
// answered there. A redirect that does not parse ends the connection; one after another
// without end is a refusal.
TEST(NetRoomClient, ARedirectIsFollowedToTheRoomsServer) {
  const std::string& joined = kJoinedR9;
  // The holder is made first because its port goes into the redirect that the entry server sends.
  // It waits for a joinRoom although the game asked for joinRandomOrCreate: after the redirect the
  // room is asked for by name.
  ScriptedPeer holder({"<auth", kAuthenticated, "<joinRoom", joined});
  ScriptedPeer entry({"<auth", kAuthenticated, "<joinRandomOrCreate",
                      R"({"type":"redirect","op":"joinRandomOrCreate","name":"r9","url":")" + holder.url("/rooms") +
                          R"(","seat":true})"});
  Device device(entry.url("/rooms"));
  ASSERT_TRUE(device.client.connect(kSettings));
  ASSERT_TRUE(device.runUntil([&] { return device.trace.has("master"); }));
  ASSERT_TRUE(device.client.joinRandomOrCreateRoom({{"m", std::string("Quick")}}, 2, RoomOptions{}));
  ASSERT_TRUE(device.runUntil([&] { return device.client.inRoom(); }));
  EXPECT_EQ(device.client.roomName(), "r9");
  EXPECT_EQ(device.trace.count("master"), 1u) << "the second connection is no new master connection";
  const auto sent = holder.received();
  // Exactly two messages reach the holder: the login with the same token, then the join.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].find(R"("Token":"token-1")"), std::string::npos);
  EXPECT_NE(sent[1].find(R"("name":"r9")"), std::string::npos);
  // The seat flag of the redirect is handed on in the join.
  EXPECT_NE(sent[1].find(R"("seat":true)"), std::string::npos);

  // Each redirect fails on one field; the first has an http address where a WebSocket one is
  // needed, and the last has no address.
  const std::string bad[] = {
      R"({"type":"redirect","op":"joinRoom","name":"r9","url":"http://127.0.0.1:1/rooms"})",
      R"({"type":"redirect","op":"joinRoom","name":"","url":"ws://127.0.0.1:1/rooms"})",
      R"({"type":"redirect","op":"joinRoom","name":"r9"})",
  };
  for (const auto& redirect : bad) {
    SCOPED_TRACE(redirect);
    // The last step waits for a text that does not come, so the peer keeps the connection open for
    // its read timeout and the client is the one to end it.
    ScriptedPeer peer({"<auth", kAuthenticated, "<joinRoom", redirect, "<never"});
    Device other(peer.url("/rooms"));
    ASSERT_TRUE(other.client.connect(kSettings));
    ASSERT_TRUE(other.runUntil([&] { return other.trace.has("master"); }));
    ASSERT_TRUE(other.client.joinRoom("r9"));
    ASSERT_TRUE(other.runUntil([&] { return other.disconnected(); }));
    EXPECT_EQ(other.trace.count("disconnected ConnectionLost"), 1u);
  }
}

// A seat held on another server: the rejoin's redirect is followed with the rejoin there.
TEST(NetRoomClient, ARejoinSentOnTakesTheHeldSeatBackOnTheRoomsServer) {
  // The holder waits for rejoinMatch, not joinRoom: a redirected rejoin keeps its kind, unlike the
  // random join above, which becomes a join by name.
  ScriptedPeer holder({"<auth", kAuthenticated, "<rejoinMatch", kJoinedR9});
  ScriptedPeer entry({"<auth", kAuthenticated, "<rejoinMatch",
                      R"({"type":"redirect","op":"rejoinMatch","name":"r9","url":")" + holder.url("/rooms") +
                          R"(","seat":false})"});
  Device device(entry.url("/rooms"));
  ASSERT_TRUE(device.client.connect(kSettings));
  ASSERT_TRUE(device.runUntil([&] { return device.trace.has("master"); }));
  ASSERT_TRUE(device.client.rejoinMatch("r9"));
  ASSERT_TRUE(device.runUntil([&] { return device.client.inRoom(); }));
  EXPECT_EQ(device.client.roomName(), "r9");
  const auto sent = holder.received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].find(R"("type":"rejoinMatch")"), std::string::npos) << sent[1];
  EXPECT_NE(sent[1].find(R"("name":"r9")"), std::string::npos);
}

// The room servers of one lobby are tried in turn: after one that cannot be reached, the next
// connection goes to the next address.
TEST(NetRoomClient, TheNextConnectionGoesToTheNextServer) {
  ScriptedPeer peer({"<auth", kAuthenticated});
  tcp::acceptor closed(ioForPorts(), tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  const std::string dead = "ws://127.0.0.1:" + std::to_string(closed.local_endpoint().port()) + "/rooms";
  // The port has to be read before this, since a closed acceptor has no local endpoint. From here
  // on, a connection to it finds no listener.
  closed.close();
  // Built by hand because Device passes a single address, while this client also gets a list of
  // further ones.
  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  NetRoomClient client(loop, world, dead, {peer.url("/rooms")});
  testing::RoomTrace trace{client, client};
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      driver.step();
    }
    return done();
  };
  ASSERT_TRUE(client.connect(kSettings));
  ASSERT_TRUE(runUntil([&] { return trace.has("disconnected ConnectFailed"); }));
  // The client reports the failure and does not move on by itself; this second connect is what
  // reaches the next address.
  ASSERT_TRUE(client.connect(kSettings));
  ASSERT_TRUE(runUntil([&] { return trace.has("master"); }));
}

TEST(NetRoomClient, TheRealServerRefusesAForgedTokenAndAnotherUsersToken) {
  auto& server = testing::LiveServer::get();
  ASSERT_GT(server.port(), 0) << "quorvana-server did not start";
  // Two accounts, so that one case can use a token that is genuine but belongs to somebody else.
  const auto account = server.guest("net-room-token-check");
  const auto other = server.guest("net-room-token-other");
  ASSERT_TRUE(account.ok() && other.ok());
  const std::string url = webSocketUrl(server.url(), "/rooms");
  // The forged token is a good one with a character added, and the chat token belongs to the right
  // account but was issued for another service. All three must end with the same cause.
  const struct {
    const char* name;
    RoomConnectSettings settings;
    RoomDisconnectCause cause;
  } cases[] = {
      {"forged", {"1.4", account.accountId, account.accountId, account.roomsToken + "x"}, RoomDisconnectCause::AuthenticationFailed},
      {"another user's", {"1.4", account.accountId, account.accountId, other.roomsToken}, RoomDisconnectCause::AuthenticationFailed},
      {"the chat token", {"1.4", account.accountId, account.accountId, account.chatToken}, RoomDisconnectCause::AuthenticationFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Device device(url);
    ASSERT_TRUE(device.client.connect(c.settings));
    ASSERT_TRUE(device.runUntil([&] { return device.disconnected(); }));
    // The whole trace is this one line, so the client was never told that it had reached the
    // master.
    EXPECT_EQ(device.trace.lines, (std::vector<std::string>{std::string("disconnected ") + testing::describe(c.cause)}));
  }
  // The same account with its own unchanged rooms token gets in, which shows that the refusals
  // above come from the tokens.
  Device good(url);
  ASSERT_TRUE(good.client.connect({"1.4", account.accountId, account.accountId, account.roomsToken}));
  ASSERT_TRUE(good.runUntil([&] { return good.trace.has("master"); }));
}

}  // namespace
}  // namespace quorvana
