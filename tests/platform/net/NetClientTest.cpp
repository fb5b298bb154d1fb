// The client transports against small loopback peers: replies reach the world's main thread
// at a frame, failures are reported, nothing arrives after the client is gone.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/HttpTransport.h"
#include "platform/net/NetLoop.h"
#include "platform/net/WebSocketClient.h"

namespace quorvana {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

// Serves `connections` connections on an ephemeral loopback port with `serve`, then stops.
class LoopbackPeer {
 public:
  // The acceptor already listens when the constructor returns, so a client may connect before the
  // thread has reached accept. Port 0 lets the system pick a free port.
  LoopbackPeer(int connections, std::function<void(tcp::socket&)> serve)
      : acceptor_(context_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    // Started last, when the acceptor and port_ are ready for use.
    thread_ = std::thread([this, connections, serve = std::move(serve)] {
      for (int i = 0; i < connections; ++i) {
        tcp::socket socket(context_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        if (ec) return;
        // An exception leaving a thread function would end the whole process; caught here, a
        // failed read or write ends just this connection.
        try {
          serve(socket);
        } catch (const std::exception&) {
        }
      }
    });
  }
  ~LoopbackPeer() {
    beast::error_code ec;
    acceptor_.close(ec);
    // The thread uses the acceptor and the context, so it has to finish before those members are
    // destroyed.
    thread_.join();
  }
  std::string url(const std::string& scheme, const std::string& path) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  // Declared before acceptor_, which is constructed on it and must be destroyed first.
  asio::io_context context_;
  tcp::acceptor acceptor_;
  unsigned short port_ = 0;
  std::thread thread_;
};

// GoogleTest builds a new fixture for every test. The clients are locals of the test body, so they
// are gone before the loop and world they were given.
struct Client : ::testing::Test {
  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  // Sleeps before stepping, so that network results have time to come in for the frame to deliver.
  // 500 rounds of 5 ms allow at least 2.5 s.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      driver.step();
    }
    return done();
  }
};

TEST_F(Client, AWebSocketMessageMakesTheRoundTripAndArrivesAtAFrame) {
  // Answers one message and then closes, which gives the client exactly the three events the test
  // waits for.
  LoopbackPeer peer(1, [](tcp::socket& socket) {
    beast::websocket::stream<tcp::socket> ws(std::move(socket));
    ws.accept();
    beast::flat_buffer buffer;
    ws.read(buffer);
    ws.text(true);
    ws.write(asio::buffer("echo:" + beast::buffers_to_string(buffer.data())));
    ws.close(beast::websocket::close_code::normal);
  });
  std::vector<std::string> events;
  std::thread::id mainThread = std::this_thread::get_id();
  // Once false it stays false, so a single message on another thread is enough to fail the test.
  bool onMain = true;
  WebSocketClient client(loop, world,
                         {[&] { events.push_back("open"); },
                          [&](const std::string& text) {
                            onMain = onMain && std::this_thread::get_id() == mainThread;
                            events.push_back(text);
                          },
                          [&](const std::string& reason) { events.push_back("closed: " + reason); }});
  client.send("hello");  // queued until the connection is open
  client.connect(peer.url("ws", "/rooms"));
  // An assertion, because the checks below index the first three events.
  ASSERT_TRUE(runUntil([&] { return events.size() >= 3; }));
  EXPECT_EQ(events[0], "open");
  EXPECT_EQ(events[1], "echo:hello");
  // rfind with position 0 is a test for a prefix; the wording of the reason after it is left open.
  EXPECT_EQ(events[2].rfind("closed", 0), 0u);
  EXPECT_TRUE(onMain);
}

TEST_F(Client, ARefusedConnectionIsReportedAsClosed) {
  // A port on which nobody listens: the system assigns one to the probe, and the end of the block
  // releases it again.
  unsigned short freePort;
  {
    asio::io_context context;
    tcp::acceptor probe(context, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    freePort = probe.local_endpoint().port();
  }
  std::string reason;
  // No open or text event is expected here, so those two callbacks stay null.
  WebSocketClient client(loop, world, {nullptr, nullptr, [&](const std::string& r) { reason = r; }});
  client.connect("ws://127.0.0.1:" + std::to_string(freePort) + "/rooms");
  ASSERT_TRUE(runUntil([&] { return !reason.empty(); }));
  EXPECT_NE(reason.find("connect"), std::string::npos);

  // The same dead port over HTTP: the callback must still run, with a reply marked as a transport
  // error.
  HttpTransport http(loop, world);
  std::optional<HttpReply> reply;
  http.send({"GET", "http://127.0.0.1:" + std::to_string(freePort) + "/healthz"}, [&](const HttpReply& r) { reply = r; });
  ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
  EXPECT_TRUE(reply->transportError);
}

TEST_F(Client, AnHttpReplyCarriesStatusBodyAndHeaders) {
  // Filled on the peer's thread before it writes the response and read after the reply has
  // arrived. Declared before the peer, so they outlive its thread.
  std::string seenBody, seenType;
  LoopbackPeer peer(1, [&](tcp::socket& socket) {
    beast::flat_buffer buffer;
    beast::http::request<beast::http::string_body> request;
    beast::http::read(socket, buffer, request);
    seenBody = request.body();
    seenType = std::string(request[beast::http::field::content_type]);
    // 11 is how Beast writes HTTP version 1.1.
    beast::http::response<beast::http::string_body> response{beast::http::status::too_many_requests, 11};
    response.set("Retry-After", "30");
    response.body() = R"({"error":"throttled"})";
    // Derives the Content-Length from the body, so it must come after the body is set.
    response.prepare_payload();
    beast::http::write(socket, response);
  });
  HttpTransport http(loop, world);
  std::optional<HttpReply> reply;
  http.send({"POST", peer.url("http", "/backend/login/custom"), {}, R"({"customId":"x"})", "application/json"},
            [&](const HttpReply& r) { reply = r; });
  ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
  EXPECT_FALSE(reply->transportError);
  // A 429 is a complete answer: the transport succeeded and only the status makes it an error.
  EXPECT_TRUE(reply->httpError());
  EXPECT_EQ(reply->status, 429);
  EXPECT_EQ(reply->body, R"({"error":"throttled"})");
  EXPECT_EQ(seenBody, R"({"customId":"x"})");
  EXPECT_EQ(seenType, "application/json");
  bool retryAfter = false;
  // Searches the whole list, as the reply carries other headers too and their order does not
  // matter.
  for (const auto& [name, value] : reply->headers) retryAfter = retryAfter || (name == "Retry-After" && value == "30");
  EXPECT_TRUE(retryAfter);
}

TEST(Addresses, OnlyHttpAndWsAddressesParseWithOrWithoutTls) {
  NetAddress a;
  // An IPv6 literal: resolved without its brackets, carried with them.
  ASSERT_TRUE(parseAddress("http://[::1]:8470/backend/x", a));
  EXPECT_EQ(a.host, "::1");
  EXPECT_EQ(a.port, "8470");
  EXPECT_EQ(a.authority(), "[::1]:8470");
  EXPECT_EQ(a.target, "/backend/x");
  EXPECT_EQ(webSocketUrl("http://[::1]:8470", "/rooms"), "ws://[::1]:8470/rooms");
  // The slash that ends the server address is not doubled when the path is appended.
  EXPECT_EQ(webSocketUrl("http://127.0.0.1:8470/", "/chat"), "ws://127.0.0.1:8470/chat");
  ASSERT_TRUE(parseAddress("http://127.0.0.1:8470/backend/x?y=1", a));
  EXPECT_EQ(a.host, "127.0.0.1");
  EXPECT_EQ(a.port, "8470");
  // The query stays part of the target and is not split off.
  EXPECT_EQ(a.target, "/backend/x?y=1");
  ASSERT_TRUE(parseAddress("ws://example.org", a));
  // Without a port or path the defaults apply: 80 and "/".
  EXPECT_EQ(a.port, "80");
  EXPECT_EQ(a.target, "/");
  // TLS: port 443 unless named, and the WebSocket services of an https server are on wss.
  ASSERT_TRUE(parseAddress("https://example.org/backend/x", a));
  EXPECT_EQ(a.scheme, "https");
  EXPECT_EQ(a.port, "443");
  ASSERT_TRUE(parseAddress("wss://[::1]:9443/rooms", a));
  EXPECT_EQ(a.port, "9443");
  // The default port is written out in the result, although the given address did not name it.
  EXPECT_EQ(webSocketUrl("https://example.org", "/rooms"), "wss://example.org:443/rooms");
  EXPECT_EQ(webSocketUrl("https://127.0.0.1:9443/", "/chat"), "wss://127.0.0.1:9443/chat");
  // In turn: a foreign scheme, no scheme, no host, a letter in the port, an unclosed bracket, a
  // port above 65535, user information, and a space in the host.
  for (const char* bad : {"ftp://x", "127.0.0.1:80", "http://:80/", "http://x:8a/", "http://[::1:80/", "http://x:99999/",
                          "http://user:secret@x:80/", "http://x y:80/"})
    EXPECT_FALSE(parseAddress(bad, a)) << bad;
}

}  // namespace
}  // namespace quorvana
