// The server's limits, each shown through real sockets: message and body sizes, a client
// that stops reading, dribbling and silent connections, bad input, and the clean shutdown.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "net/TestClient.h"
#include "server/net/MessageBudget.h"
#include "server/backend/BackendApi.h"

namespace quorvana::testing {
namespace {

using server::net::ConnectionKind;
using server::net::ErrorKind;

// Answers with the size of the body it got, after an optional pause.
class EchoBackend final : public server::BackendApi {
 public:
  std::chrono::milliseconds pause{0};
  std::atomic<int> calls{0};
  server::HttpResponse handle(const server::HttpRequest& request) override {
    std::this_thread::sleep_for(pause);
    ++calls;
    return {200, "{\"bytes\":" + std::to_string(request.body.size()) + ",\"from\":\"" + request.remoteAddress + "\"}",
            "application/json", {{"X-Path", request.path}}};
  }
};

std::string post(std::size_t bytes) {
  return "POST /backend/echo HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(bytes) + "\r\nConnection: close\r\n\r\n" + std::string(bytes, 'x');
}

TEST(Limits, WebSocketMessagesPastSixteenKibCloseWith1009) {
  TestServer server;
  auto client = server.roomsClient("alice", false);
  // At the limit: read and refused as content, the connection stays.
  std::string prefix = R"({"type":"raiseEvent","code":50,"content":")";
  std::string atLimit = prefix + std::string(16 * 1024 - prefix.size() - 2, 'x') + "\"}";
  ASSERT_EQ(atLimit.size(), 16u * 1024);
  client->send(atLimit);
  EXPECT_EQ(client->waitFor("error")["code"], "BadContent");
  client->send(std::string(16 * 1024 + 1, ' '));
  EXPECT_EQ(client->closeCode(), 1009);
  EXPECT_TRUE(eventually([&] { return server.server->metrics().errors(ErrorKind::MessageTooBig) == 1; }));
}

// A client that sends its last frame and its end of the connection at once: both arrive in
// one go, and the server sees the end then, not when its own timeouts come (here a minute).
TEST(Limits, AClientEndingRightAfterItsLastFrameIsClosedAtOnce) {
  auto config = TestServer::shortTimeouts();
  config.authTimeout = 60s;
  config.idleTimeout = 60s;
  TestServer server(config);
  constexpr int kClients = 20;
  std::vector<std::unique_ptr<RawSocket>> sockets;
  for (int i = 0; i < kClients; ++i) {
    sockets.push_back(std::make_unique<RawSocket>(server.port()));
    ASSERT_TRUE(sockets.back()->write("GET /rooms HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
  }
  ASSERT_TRUE(eventually([&] { return server.server->metrics().connections(ConnectionKind::Rooms) == kClients; }));
  const std::string ping("\x89\x80\x01\x02\x03\x04", 6);  // masked, empty
  for (auto& socket : sockets) {
    ASSERT_TRUE(socket->write(ping));
    socket->endWrites();
  }
  EXPECT_TRUE(eventually([&] { return server.server->metrics().connections(ConnectionKind::Rooms) == 0; }, 10s))
      << server.server->metrics().connections(ConnectionKind::Rooms) << " still open";
}

TEST(Limits, HttpBodiesPast256KibGet413AndOthersReachTheBackend) {
  EchoBackend backend;
  TestServer server(TestServer::shortTimeouts(), &backend);
  bool closed = false;
  {
    RawSocket socket(server.port());
    socket.write(post(256 * 1024 + 1));
    std::string answer = socket.readAll(3s, closed);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 80);
  }
  {
    RawSocket socket(server.port());
    socket.write(post(256 * 1024));
    std::string answer = socket.readAll(3s, closed);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer.substr(0, 80);
    EXPECT_NE(answer.find("{\"bytes\":262144,\"from\":\"127.0.0.1\"}"), std::string::npos);
    EXPECT_NE(answer.find("X-Path: /backend/echo"), std::string::npos);
  }
  EXPECT_EQ(backend.calls.load(), 1);
  EXPECT_EQ(server.server->metrics().errors(ErrorKind::BodyTooBig), 1u);
  {
    // Garbage instead of HTTP: 400, and the server goes on.
    RawSocket socket(server.port());
    socket.write("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_EQ(socket.readAll(3s, closed).substr(0, 12), "HTTP/1.1 400");
  }
  RawSocket health(server.port());
  health.write("GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(health.readAll(3s, closed).substr(0, 12), "HTTP/1.1 200");
}

TEST(Limits, AClientThatStopsReadingIsClosed1008AndTheOthersGoOn) {
  auto config = TestServer::shortTimeouts();
  config.sendQueueMax = 64 * 1024;
  config.idleTimeout = 20s;  // only the send queue may end the slow client here
  config.pongTimeout = 20s;
  config.closeTimeout = config.slowReaderCloseTimeout = 10s;
  config.messageRate = config.messageBurst = 1e6;  // nor the sender's budget
  TestServer server(config);
  auto slow = server.roomsClient("slow", false);
  auto sender = server.roomsClient("sender", false);
  auto reader = server.roomsClient("reader", false);
  slow->send(json{{"type", "createRoom"}, {"name", "r"}});
  ASSERT_FALSE(slow->waitFor("joined").is_null());
  for (auto* client : {sender.get(), reader.get()}) {
    client->send(json{{"type", "joinRoom"}, {"name", "r"}});
    ASSERT_FALSE(client->waitFor("joined").is_null());
  }
  // From here on "slow" reads nothing. The sender writes far more than socket buffers and
  // the queue hold; the reader keeps up in its own thread.
  constexpr int kEvents = 12000;
  const std::string payload(900, 'p');
  std::atomic<int> received{0};
  std::atomic<bool> inOrder{true};
  std::atomic<bool> sawLeave{false};
  std::thread readerThread([&] {
    while (!sawLeave || received < kEvents) {
      auto message = reader->next(10s);
      if (!message) return;
      if ((*message)["type"] == "event") {
        if ((*message)["content"] != std::to_string(received.load()) + payload) inOrder = false;
        ++received;
      } else if ((*message)["type"] == "playerLeft" && (*message)["player"]["name"] == "slow") {
        sawLeave = true;
      }
    }
  });
  for (int batch = 0; batch < kEvents / 15; ++batch) {
    std::string frame;  // 15 events of ~950 bytes stay below the 16 KiB message limit
    for (int i = batch * 15; i < (batch + 1) * 15; ++i) {
      frame += json{{"type", "raiseEvent"}, {"code", 50}, {"content", std::to_string(i) + payload}}.dump() + "\n";
    }
    sender->send(frame);
    // Paced by the reader, so only the slow client's queue can overflow.
    if (!eventually([&] { return received >= (batch + 1) * 15 - 30; }, 10s)) {
      ADD_FAILURE() << "the reader stalled at " << received.load();
      break;
    }
  }
  EXPECT_TRUE(eventually([&] { return server.server->metrics().errors(ErrorKind::SlowConsumer) == 1; }, 10s));
  // The slow client reads again: what was in flight, then the close frame.
  EXPECT_EQ(slow->closeCode(10s), 1008);
  readerThread.join();
  EXPECT_EQ(received.load(), kEvents);
  EXPECT_TRUE(inOrder.load());
  EXPECT_TRUE(sawLeave.load());
}

// Small events take minutes to fill the kernel's buffers of a member that stopped reading;
// its unanswered ping finds it long before.
TEST(Limits, AMemberThatStopsReadingSmallEventsIsClosedWithinTenSeconds) {
  auto config = TestServer::shortTimeouts();
  config.idleTimeout = 60s;  // only the unanswered ping may end it here
  config.closeTimeout = 10s;
  TestServer server(config);
  auto stopped = server.roomsClient("stopped", false);
  auto ann = server.roomsClient("ann", false);
  auto bob = server.roomsClient("bob", false);
  stopped->send(json{{"type", "createRoom"}, {"name", "r"}});
  ASSERT_FALSE(stopped->waitFor("joined").is_null());
  for (auto* client : {ann.get(), bob.get()}) {
    client->send(json{{"type", "joinRoom"}, {"name", "r"}});
    ASSERT_FALSE(client->waitFor("joined").is_null());
  }
  // From here on "stopped" reads nothing. Ann and Bob raise small events in turn, each reading
  // the other's (and answering pings meanwhile), until they hear that "stopped" left.
  const auto start = std::chrono::steady_clock::now();
  std::string leaver;
  const auto relay = [&](TestClient& from, TestClient& to) {
    from.send(json{{"type", "raiseEvent"}, {"code", 50}, {"content", "x"}});
    for (;;) {
      auto message = to.next(2s);
      if (!message || (*message)["type"] == "event") return message.has_value();
      if ((*message)["type"] == "playerLeft") leaver = (*message)["player"]["name"];
    }
  };
  while (leaver.empty() && std::chrono::steady_clock::now() - start < 15s) {
    ASSERT_TRUE(relay(*ann, *bob));
    ASSERT_TRUE(relay(*bob, *ann));
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(leaver, "stopped");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(server.server->metrics().errors(ErrorKind::SlowConsumer), 1u);
}

// The sender pays: a client that floods its room is refused past its budget and then closed
// with 1008, while a room-mate that does not read for 3 s stays, and both room-mates get the
// same events (those accepted), once each and in order, then see the flooder leave.
TEST(Limits, AFlooderIsClosedBeforeItsRoomMatesWhoKeepEveryEventInOrder) {
  auto config = TestServer::shortTimeouts();
  config.idleTimeout = 20s;   // the pausing room-mate answers no ping while it pauses
  config.closeTimeout = config.handshakeTimeout = 10s;  // nor does the flooder answer its close
                                                        // before the test reads
  TestServer server(config);  // the default message budget and send queue
  auto flooder = server.roomsClient("flooder", false);
  auto pausing = server.roomsClient("pausing", false);
  auto reading = server.roomsClient("reading", false);
  flooder->send(json{{"type", "createRoom"}, {"name", "flood"}});
  ASSERT_FALSE(flooder->waitFor("joined").is_null());
  for (auto* client : {pausing.get(), reading.get()}) {
    client->send(json{{"type", "joinRoom"}, {"name", "flood"}});
    ASSERT_FALSE(client->waitFor("joined").is_null());
  }
  ASSERT_FALSE(flooder->waitFor("playerEntered").is_null());
  ASSERT_FALSE(flooder->waitFor("playerEntered").is_null());

  // 450 events of about 1 KiB (two tokens each), 15 to a message, as fast as the socket
  // takes them: more than the default budget lets through and refuses before the sender is
  // closed.
  const std::string payload(1000, 'f');
  std::thread flood([&] {
    for (int batch = 0; batch < 30; ++batch) {
      std::string frame;
      for (int i = batch * 15; i < (batch + 1) * 15; ++i)
        frame += json{{"type", "raiseEvent"}, {"code", 50}, {"content", std::to_string(i) + payload}}.dump() + "\n";
      flooder->send(frame);
    }
  });
  // The numbers of the events one room-mate got until the flooder left; false when one came
  // twice or out of order, or the room-mate was closed.
  auto readAll = [&](TestClient& client, std::vector<int>& numbers) {
    for (;;) {
      auto message = client.next(10s);
      if (!message) return false;
      if ((*message)["type"] == "playerLeft") return (*message)["player"]["name"] == "flooder";
      if ((*message)["type"] != "event") continue;
      const std::string content = (*message)["content"];
      if (content.size() <= payload.size()) return false;
      const int number = std::stoi(content.substr(0, content.size() - payload.size()));
      if (!numbers.empty() && number <= numbers.back()) return false;
      numbers.push_back(number);
    }
  };
  std::vector<int> readNumbers, pausedNumbers;
  bool readOk = false;
  std::thread reader([&] { readOk = readAll(*reading, readNumbers); });
  std::this_thread::sleep_for(3s);  // "pausing" reads nothing meanwhile
  EXPECT_TRUE(eventually([&] { return server.server->metrics().errors(ErrorKind::RateLimited) == 1; }, 10s));
  EXPECT_TRUE(readAll(*pausing, pausedNumbers)) << "each accepted event once and in order, then the flooder's leave";
  reader.join();
  flood.join();
  EXPECT_TRUE(readOk);
  ASSERT_FALSE(readNumbers.empty());
  EXPECT_EQ(readNumbers.front(), 0) << "the burst goes through";
  EXPECT_LT(readNumbers.size(), 450u) << "the flood does not";
  EXPECT_EQ(pausedNumbers, readNumbers);
  EXPECT_EQ(server.server->metrics().eventsRelayed(), 2u * readNumbers.size());
  EXPECT_EQ(server.server->metrics().errors(ErrorKind::SlowConsumer), 0u) << "no room-mate was closed";
  int refusals = 0;
  while (auto message = flooder->next(10s)) refusals += (*message)["code"] == "RateLimited";
  EXPECT_GT(refusals, 0);
  EXPECT_EQ(flooder->closeCode(10s), 1008);
  // The room-mates are still connected and in the room.
  pausing->send(json{{"type", "setProperties"}, {"properties", {{"k", 1}}}});
  EXPECT_FALSE(pausing->waitFor("propertiesChanged").is_null());
  EXPECT_FALSE(reading->waitFor("propertiesChanged").is_null());
}

// The budget's arithmetic on a clock of its own: the burst goes through, a message costs one
// more per whole KiB, tokens come back at the rate, refusals past a burst's worth close, and
// a sender that paused until its bucket was full again is forgiven its refusals.
TEST(MessageBudget, RefusesPastTheBurstRefillsAtTheRateAndClosesAPersistentSender) {
  using server::net::MessageBudget;
  using V = MessageBudget::Verdict;
  const auto t0 = MessageBudget::Clock::time_point{};
  auto at = [&](double seconds) {
    return t0 + std::chrono::duration_cast<MessageBudget::Clock::duration>(std::chrono::duration<double>(seconds));
  };
  MessageBudget budget(10.0, 4.0, t0);  // 10 tokens a second, at most 4
  EXPECT_EQ(budget.take(100, at(0)), V::Accept);
  EXPECT_EQ(budget.take(1500, at(0)), V::Accept) << "1 + one whole KiB: two tokens";
  EXPECT_EQ(budget.take(0, at(0)), V::Accept);
  EXPECT_EQ(budget.take(0, at(0)), V::Refuse) << "the burst is spent";
  EXPECT_EQ(budget.take(0, at(0.1)), V::Accept) << "one token back after a tenth of a second";
  EXPECT_EQ(budget.take(0, at(0.1)), V::Refuse);
  EXPECT_EQ(budget.take(0, at(0.1)), V::Refuse);
  EXPECT_EQ(budget.take(2048, at(0.1)), V::Close) << "four tokens refused since the bucket was full";

  MessageBudget paused(10.0, 4.0, t0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(paused.take(0, at(0)), V::Accept);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(paused.take(0, at(0)), V::Refuse);
  EXPECT_EQ(paused.take(0, at(1.0)), V::Accept) << "full again after a pause";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(paused.take(0, at(1.0)), V::Accept);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(paused.take(0, at(1.0)), V::Refuse) << "earlier refusals were forgiven";
  EXPECT_EQ(paused.take(0, at(1.0)), V::Close);
}

// Chat messages have the same budget: a flooding publisher is refused, then closed with 1008;
// the subscriber stays and got what was accepted, in order.
TEST(Limits, AChatFlooderIsClosedAndTheSubscriberStays) {
  auto config = TestServer::shortTimeouts();
  config.messageRate = 50;
  config.messageBurst = 20;
  config.closeTimeout = config.handshakeTimeout = 10s;
  TestServer server(config);
  auto flooder = std::make_unique<TestClient>(server.port(), "/chat");
  auto listener = std::make_unique<TestClient>(server.port(), "/chat");
  ASSERT_TRUE(flooder->authenticate("flooder", server.chatToken("flooder")));
  ASSERT_TRUE(listener->authenticate("listener", server.chatToken("listener")));
  for (auto* client : {flooder.get(), listener.get()}) {
    client->send(json{{"type", "subscribe"}, {"channels", {"c"}}});
    ASSERT_FALSE(client->waitFor("subscribed").is_null());
  }
  std::string frame;
  for (int i = 0; i < 60; ++i) frame += json{{"type", "publish"}, {"channel", "c"}, {"message", std::to_string(i)}}.dump() + "\n";
  flooder->send(frame);
  int refusals = 0;
  std::vector<int> echoed;
  while (auto message = flooder->next(5s)) {
    if ((*message)["type"] == "error") refusals += (*message)["code"] == "RateLimited";
    if ((*message)["type"] == "channelMessage") echoed.push_back(std::stoi((*message)["message"].get<std::string>()));
  }
  EXPECT_EQ(flooder->closeCode(5s), 1008);
  EXPECT_EQ(refusals, 1) << "one refusal per incoming message";
  std::vector<int> burst(20);
  for (int i = 0; i < 20; ++i) burst[i] = i;
  EXPECT_EQ(echoed, burst) << "the burst, in order, and nothing after the flood was found";
  EXPECT_EQ(server.server->metrics().errors(ErrorKind::RateLimited), 1u);
  // The subscriber got the same, and its own message comes next: nothing else was relayed.
  listener->send(json{{"type", "publish"}, {"channel", "c"}, {"message", "still here"}});
  std::vector<int> heard;
  for (;;) {
    auto message = listener->waitFor("channelMessage");
    ASSERT_FALSE(message.is_null()) << "the subscriber was closed";
    if (message["message"] == "still here") break;
    heard.push_back(std::stoi(message["message"].get<std::string>()));
  }
  EXPECT_EQ(heard, burst);
}

TEST(Limits, DribblingAndSilentConnectionsAreClosedByTheirTimeouts) {
  TestServer server;  // request, handshake and auth timeouts of one second
  bool closed = false;
  // An HTTP request sent a byte every 100 ms never completes within the request timeout.
  RawSocket dribbler(server.port());
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Filler: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n\r\n";
  auto start = std::chrono::steady_clock::now();
  std::size_t sent = 0;
  while (sent < request.size() && dribbler.write(request.substr(sent, 1))) {
    ++sent;
    std::string got = dribbler.readAll(100ms, closed);
    EXPECT_EQ(got.find("200 OK"), std::string::npos);
    if (closed) break;
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(sent, request.size());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);

  // A WebSocket that never authenticates is closed with 1008.
  TestClient silent(server.port(), "/rooms");
  EXPECT_EQ(silent.closeCode(3s), 1008);
  EXPECT_GE(server.server->metrics().errors(ErrorKind::Timeout), 2u);
}

TEST(Limits, ABlackholedMemberIsDetectedByPingTimeoutAndLeavesItsRoom) {
  // Pings at half the idle timeout. A longer one than the other tests' leaves "stays" time to
  // answer its pings on a loaded machine, where a stalled test thread must not look blackholed.
  server::net::ServerConfig config = TestServer::shortTimeouts();
  config.idleTimeout = 4000ms;
  TestServer server(config);
  auto gone = server.roomsClient("gone", false);
  auto stays = server.roomsClient("stays", false);
  gone->send(json{{"type", "createRoom"}, {"name", "r"}});
  ASSERT_FALSE(gone->waitFor("joined").is_null());
  stays->send(json{{"type", "joinRoom"}, {"name", "r"}});
  ASSERT_FALSE(stays->waitFor("joined").is_null());
  // "gone" stops reading and answering pings (while events are still written to it);
  // "stays" keeps reading, answers the pings and is kept.
  stays->send(json{{"type", "raiseEvent"}, {"code", 192}, {"content", 1}});
  json left = stays->waitFor("playerLeft", 30s);
  ASSERT_FALSE(left.is_null());
  EXPECT_EQ(left["player"]["name"], "gone");
  // The room hears of the leave before the closed connection is gone from the count.
  EXPECT_TRUE(eventually([&] { return server.server->metrics().connections(server::net::ConnectionKind::Rooms) == 1; }, 30s))
      << server.server->metrics().connections(server::net::ConnectionKind::Rooms);
}

TEST(Limits, BadInputIsAnsweredAndNeverEndsTheServer) {
  TestServer server;
  auto client = server.roomsClient("alice", false);
  const char* bad[] = {"not json", "[1,2,3]", "{\"type\":5}", "{\"type\":\"nope\"}", "{\"type\":\"joinRoom\"}",
                       "{\"type\":\"joinRoom\",\"name\":\"has blank\"}",
                       "{\"type\":\"createRoom\",\"options\":{\"maxPlayers\":\"four\"}}",
                       "{\"type\":\"createRoom\",\"options\":{\"maxPlayers\":100000}}",
                       "{\"type\":\"createRoom\",\"options\":{\"customProperties\":{\"a\":[1]}}}",
                       "{\"type\":\"joinRandom\",\"maxPlayers\":-1}", "{\"type\":\"setProperties\"}",
                       "{\"type\":\"leaveRoom\"}", "{\"type\":\"raiseEvent\",\"code\":\"50\"}",
                       "{\"type\":\"auth\",\"username\":\"x\",\"Token\":\"y\",\"appVersion\":\"1.4\"}"};
  for (const char* text : bad) {
    client->send(std::string(text));
    EXPECT_EQ(client->waitFor("error")["type"], "error") << text;
  }
  client->send(json{{"type", "createRoom"}, {"name", "still-works"}});
  EXPECT_FALSE(client->waitFor("joined").is_null());

  // A binary frame is not part of the protocol: closed with 1008.
  TestClient binary(server.port(), "/rooms");
  ASSERT_TRUE(binary.authenticate("bob", server.roomsToken("bob")));
  binary.sendBinary("\x01\x02");
  EXPECT_EQ(binary.closeCode(), 1008);
  // A text frame that is not UTF-8 breaks the WebSocket protocol itself: 1007.
  TestClient garbled(server.port(), "/rooms");
  ASSERT_TRUE(garbled.authenticate("carol", server.roomsToken("carol")));
  garbled.send(std::string("\xff\xfe{}"));
  EXPECT_EQ(garbled.closeCode(), 1007);
}

TEST(Limits, ShutdownFinishesBackendWorkAndClosesSessionsWith1001) {
  EchoBackend backend;
  backend.pause = 300ms;
  TestServer server(TestServer::shortTimeouts(), &backend);
  auto client = server.roomsClient("alice");
  RawSocket http(server.port());
  http.write(post(10));
  ASSERT_TRUE(eventually([&] { return server.server->metrics().connections(server::net::ConnectionKind::Http) >= 1; }));
  std::this_thread::sleep_for(50ms);  // the request is with the backend now
  std::thread stopper([&] { EXPECT_TRUE(server.server->stop()); });
  bool closed = false;
  std::string answer = http.readAll(3s, closed);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(client->closeCode(3s), 1001);
  stopper.join();
}

TEST(Limits, ShutdownCutsOffPeersThatDoNotAnswerTheCloseAndStaysClean) {
  auto config = TestServer::shortTimeouts();
  config.shutdownTimeout = 2000ms;
  config.closeTimeout = 10s;  // the shutdown's own bound must end them
  TestServer server(config);
  // Neither reads, so neither answers the server's close.
  auto silent = server.roomsClient("silent", false);
  auto other = server.roomsClient("other", false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(server.server->stop());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_EQ(server.server->metrics().connections(ConnectionKind::Rooms), 0u);
}

}  // namespace
}  // namespace quorvana::testing
