// Many rooms at once, every member sending numbered events as fast as it can: each member
// must receive every other member's events exactly once, in sending order, with no gap,
// and none of its own. Run with 4 event loops and batched messages, and with 8 loops and one
// event per message (the members of a room start on different loops and move to their
// room's when they join). The count per sender is QUORVANA_ORDER_EVENTS: 10000 by default,
// 2500 in sanitizer builds, which are about ten times slower (the full count passes there
// too, in about a minute on a many-core machine).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "net/TestClient.h"
#include "server/net/Connection.h"

namespace quorvana::testing {
namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

constexpr int kRooms = 50;
constexpr int kMembers = 4;

int eventsPerSender() {
  const char* text = std::getenv("QUORVANA_ORDER_EVENTS");
#if defined(__SANITIZE_ADDRESS__)
  constexpr int kDefault = 2500;
#else
  constexpr int kDefault = 10000;
#endif
  int count = text ? std::atoi(text) : kDefault;
  return count > 0 ? count : kDefault;
}

// Reads an integer field of a relayed event without a JSON library: the server writes
// events as {"type":"event","code":N,"sender":S,"content":C}.
long field(std::string_view line, std::string_view key) {
  auto at = line.find(key);
  if (at == std::string_view::npos) return -1;
  return std::strtol(line.data() + at + key.size(), nullptr, 10);
}

struct Member {
  Member(asio::io_context& io, int events, int eventsPerFrame)
      : ws(asio::make_strand(io)), expected(kMembers + 1, 0), total(events), perFrame(eventsPerFrame) {}

  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  int actor = 0;
  std::vector<long> expected;  // next sequence number per sender actor
  int total;
  int perFrame;
  int sentFrames = 0;
  std::string frame;
  std::atomic<long> received{0};
  std::atomic<bool> broken{false};

  // Blocking steps before the flood: connect, authenticate, enter the room.
  json request(const json& message) {
    ws.write(asio::buffer(message.dump()));
    for (;;) {
      buffer.consume(buffer.size());
      ws.read(buffer);
      json answer = json::parse(beast::buffers_to_string(buffer.data()));
      if (answer["type"] != "playerEntered") return answer;
    }
  }

  void readLoop() {
    ws.async_read(buffer, [this](beast::error_code ec, std::size_t) {
      if (ec) return;
      std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      server::net::forEachLine(text, [&](std::string_view line) {
        if (line.find("\"type\":\"event\"") == std::string_view::npos) return;
        long sender = field(line, "\"sender\":");
        long sequence = field(line, "\"content\":");
        if (sender < 1 || sender > kMembers || sender == actor || sequence != expected[sender]) {
          broken = true;
          return;
        }
        ++expected[sender];
        ++received;
      });
      readLoop();
    });
  }

  void sendLoop() {
    if (sentFrames * perFrame >= total) return;
    frame.clear();
    for (int i = 0; i < perFrame && sentFrames * perFrame + i < total; ++i) {
      if (i > 0) frame += '\n';
      frame += "{\"type\":\"raiseEvent\",\"code\":51,\"content\":" + std::to_string(sentFrames * perFrame + i) + "}";
    }
    ++sentFrames;
    ws.async_write(asio::buffer(frame), [this](beast::error_code ec, std::size_t) {
      if (!ec) sendLoop();
    });
  }
};

struct OrderCase {
  int eventLoops;
  int eventsPerFrame;
};

class Order : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Order, EveryReceiverGetsEveryOtherSendersEventsOnceInOrder) {
  const int events = eventsPerSender();
  auto config = TestServer::shortTimeouts();
  config.ioThreads = GetParam().eventLoops;
  config.idleTimeout = 60s;
  config.sendQueueMax = 64 * 1024 * 1024;  // ordering is under test here, not the queue bound
  config.pongTimeout = 60s;                  // nor how far behind a reader may fall
  config.messageRate = config.messageBurst = 1e6;  // nor the senders' budget
  TestServer server(config);

  asio::io_context io;
  std::vector<std::unique_ptr<Member>> members;
  for (int room = 0; room < kRooms; ++room) {
    for (int seat = 0; seat < kMembers; ++seat) {
      auto member = std::make_unique<Member>(io, events, GetParam().eventsPerFrame);
      beast::get_lowest_layer(member->ws).connect(
          asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), server.port()));
      member->ws.read_message_max(64 * 1024 * 1024);
      member->ws.handshake("127.0.0.1", "/rooms");
      const std::string user = "u" + std::to_string(room) + "-" + std::to_string(seat);
      ASSERT_EQ(member->request({{"type", "auth"}, {"username", user}, {"Token", server.roomsToken(user)},
                                 {"appVersion", "1.4"}})["type"],
                "authenticated");
      json joined = seat == 0 ? member->request({{"type", "createRoom"}, {"name", "room" + std::to_string(room)}})
                              : member->request({{"type", "joinRoom"}, {"name", "room" + std::to_string(room)}});
      ASSERT_EQ(joined["type"], "joined") << joined.dump();
      member->actor = joined["room"]["myActor"];
      members.push_back(std::move(member));
    }
  }
  // Everyone is in; the notices of later arrivals are still queued for earlier members and
  // are skipped by the read loops.
  for (auto& member : members) member->readLoop();
  for (auto& member : members) member->sendLoop();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { io.run(); });

  const long wanted = static_cast<long>(events) * (kMembers - 1);
  auto allDone = [&] {
    for (auto& member : members) {
      if (member->broken || member->received < wanted) return false;
    }
    return true;
  };
  auto anyBroken = [&] {
    for (auto& member : members) {
      if (member->broken) return true;
    }
    return false;
  };
  auto start = std::chrono::steady_clock::now();
  while (!allDone() && !anyBroken() && std::chrono::steady_clock::now() - start < 240s) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(anyBroken()) << "an event came twice, out of order, from oneself or after a gap";
  long short_ = 0;
  for (auto& member : members) short_ += wanted - member->received;
  EXPECT_EQ(short_, 0) << "events missing";
  EXPECT_EQ(server.server->metrics().eventsRelayed(),
            static_cast<std::uint64_t>(kRooms) * kMembers * static_cast<std::uint64_t>(wanted));

  for (auto& member : members) {
    beast::error_code ignored;
    beast::get_lowest_layer(member->ws).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  }
  io.stop();
  for (auto& thread : threads) thread.join();
}

INSTANTIATE_TEST_SUITE_P(Loops, Order, ::testing::Values(OrderCase{4, 100}, OrderCase{8, 1}),
                         [](const auto& test) {
                           return std::to_string(test.param.eventLoops) + "Loops" +
                                  std::to_string(test.param.eventsPerFrame) + "EventsPerMessage";
                         });

}  // namespace
}  // namespace quorvana::testing
