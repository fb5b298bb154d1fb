#include "net/TestClient.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace quorvana::testing {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

struct TestClient::Impl {
  asio::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  beast::flat_buffer buffer;
};

TestClient::TestClient(unsigned short port, const std::string& path) : impl_(std::make_unique<Impl>()) {
  auto& stream = beast::get_lowest_layer(impl_->ws);
  stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  impl_->ws.read_message_max(64 * 1024 * 1024);
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), path);
}

TestClient::~TestClient() {
  beast::error_code ignored;
  beast::get_lowest_layer(impl_->ws).socket().close(ignored);
}

void TestClient::send(const std::string& text) {
  beast::error_code ec;
  impl_->ws.write(asio::buffer(text), ec);
}

void TestClient::sendBinary(const std::string& bytes) {
  beast::error_code ec;
  impl_->ws.binary(true);
  impl_->ws.write(asio::buffer(bytes), ec);
  impl_->ws.binary(false);
}

bool TestClient::readFrame(std::chrono::milliseconds timeout) {
  if (ended_) return false;
  bool done = false;
  beast::error_code result;
  impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, std::size_t) {
    done = true;
    result = ec;
  });
  impl_->io.restart();
  impl_->io.run_for(timeout);
  if (!done) {
    // Timed out: the stream is of no further use after the cancel.
    beast::get_lowest_layer(impl_->ws).cancel();
    impl_->io.restart();
    impl_->io.run();
    ended_ = true;
    return false;
  }
  if (result) {
    ended_ = true;
    if (result == websocket::error::closed) closeCode_ = impl_->ws.reason().code;
    return false;
  }
  std::string text = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.consume(impl_->buffer.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines_.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

std::optional<json> TestClient::next(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (lines_.empty()) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readFrame(left)) return std::nullopt;
  }
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return json::parse(line);
}

json TestClient::waitFor(const std::string& type, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    auto message = next(left);
    if (!message) return nullptr;
    if ((*message)["type"] == type) return *message;
  }
}

json TestClient::waitForEvent(int code, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return nullptr;
    const json event = waitFor("event", left);
    if (event.is_null() || event["code"] == code) return event;
  }
}

bool TestClient::authenticate(const std::string& user, const std::string& token, const std::string& version) {
  send(json{{"type", "auth"}, {"username", user}, {"Token", token}, {"appVersion", version}});
  auto answer = next();
  return answer && (*answer)["type"] == "authenticated" && (*answer)["userId"] == user;
}

int TestClient::closeCode(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!ended_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    readFrame(left);
    lines_.clear();
  }
  return closeCode_;
}

RawSocket::RawSocket(unsigned short port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot connect");
  }
}

RawSocket::~RawSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawSocket::write(const std::string& bytes) {
  return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void RawSocket::endWrites() { ::shutdown(fd_, SHUT_WR); }

std::string RawSocket::readAll(std::chrono::milliseconds timeout, bool& closed) {
  std::string text;
  closed = false;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return text;
    pollfd poller{fd_, POLLIN, 0};
    if (::poll(&poller, 1, static_cast<int>(left.count())) <= 0) return text;
    char chunk[4096];
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got <= 0) {
      closed = true;
      return text;
    }
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

server::net::ServerConfig TestServer::shortTimeouts() {
  server::net::ServerConfig config;
  config.port = 0;
  config.ioThreads = 2;
  config.workerThreads = 2;
  config.requestTimeout = 1000ms;
  config.handshakeTimeout = 1000ms;
  config.authTimeout = 1000ms;
  config.idleTimeout = 1500ms;
  config.closeTimeout = 3000ms;
  config.lobbyInterval = 20ms;
  config.shutdownTimeout = 3000ms;
  // Every test client has the same address: only the tests of that limit keep it low.
  config.codeMissesPerAddressPerMinute = 1000;
  return config;
}

TestServer::TestServer(server::net::ServerConfig config, server::BackendApi* backend,
                       server::net::SharedDirectory shared)
    : server(std::make_unique<server::net::Server>(config, backend, &tokens, shared)) {
  std::string error;
  if (!server->start(error)) throw std::runtime_error(error);
}

TestServer::~TestServer() { server->stop(); }

std::string jsonText(const std::string& body, const std::string& key) {
  auto start = body.find('{');
  if (start == std::string::npos) return "";
  const json parsed = json::parse(body.substr(start), nullptr, false);
  return parsed.is_object() && parsed.contains(key) && parsed[key].is_string() ? parsed[key].get<std::string>() : "";
}

std::string httpPost(unsigned short port, const std::string& path, const std::string& body, const std::string& session) {
  RawSocket socket(port);
  std::string request = "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n";
  if (!session.empty()) request += "Authorization: Bearer " + session + "\r\n";
  request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  socket.write(request);
  bool closed = false;
  std::string answer = socket.readAll(10s, closed);
  auto bodyStart = answer.find("\r\n\r\n");
  return bodyStart == std::string::npos ? "" : answer.substr(bodyStart + 4);
}

TestAccount newTestAccount(unsigned short port, const std::string& customId) {
  TestAccount account;
  const std::string login =
      httpPost(port, "/backend/login/custom", json{{"customId", customId}, {"createAccount", true}}.dump());
  account.id = jsonText(login, "accountId");
  account.session = jsonText(login, "sessionToken");
  account.roomsToken = jsonText(httpPost(port, "/backend/token", R"({"service":"rooms"})", account.session), "token");
  return account;
}

std::unique_ptr<TestClient> TestServer::roomsClient(const std::string& user, bool lobby) {
  auto client = std::make_unique<TestClient>(port(), "/rooms");
  if (!client->authenticate(user, roomsToken(user))) throw std::runtime_error("auth failed for " + user);
  if (lobby) {
    client->send(json{{"type", "joinLobby"}});
    if (client->waitFor("lobbyJoined").is_null()) throw std::runtime_error("no lobby for " + user);
  }
  return client;
}

}  // namespace quorvana::testing
