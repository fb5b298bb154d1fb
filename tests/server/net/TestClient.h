#pragma once
// Clients for the socket tests: a WebSocket client that reads messages line by line with a
// timeout, a raw TCP socket for hand-made HTTP, and a server on an ephemeral loopback port.
// Everything waits with a bound, so a broken server fails a test instead of hanging it.

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/backend/ServiceTokens.h"
#include "server/net/Server.h"

namespace quorvana::testing {

using namespace std::chrono_literals;
using nlohmann::json;

class TestClient {
 public:
  // Opens a WebSocket to 127.0.0.1:port at `path` ("/rooms" or "/chat"); throws on failure.
  TestClient(unsigned short port, const std::string& path);
  ~TestClient();

  void send(const std::string& text);
  void send(const json& message) { send(message.dump()); }
  void sendBinary(const std::string& bytes);

  // The next message (one line of a frame); nullopt on timeout or when the connection ended.
  std::optional<json> next(std::chrono::milliseconds timeout = 5s);
  // The next message of `type`, skipping others; a null json when none came in time.
  json waitFor(const std::string& type, std::chrono::milliseconds timeout = 5s);
  // The next event of `code`, skipping other messages; a null json when none came in time.
  json waitForEvent(int code, std::chrono::milliseconds timeout = 5s);
  // Sends auth and waits for the answer; true when authenticated.
  bool authenticate(const std::string& user, const std::string& token, const std::string& version = "1.4");

  // Reads until the server closes; its close code, or 0 when the connection dropped without
  // a close frame or nothing came in time.
  int closeCode(std::chrono::milliseconds timeout = 5s);
  bool ended() const { return ended_; }

 private:
  bool readFrame(std::chrono::milliseconds timeout);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::deque<std::string> lines_;
  bool ended_ = false;
  int closeCode_ = 0;
};

// A plain TCP connection for hand-written HTTP.
class RawSocket {
 public:
  explicit RawSocket(unsigned short port);
  ~RawSocket();
  // False once the server has closed the connection.
  bool write(const std::string& bytes);
  // Ends the sending side (the server reads an end), the reading side stays open.
  void endWrites();
  // Everything the server sends until it closes or `timeout` passes; `closed` tells which.
  std::string readAll(std::chrono::milliseconds timeout, bool& closed);

 private:
  int fd_ = -1;
};

// A server on 127.0.0.1 with an ephemeral port, short timeouts and a fixed token key.
struct TestServer {
  explicit TestServer(server::net::ServerConfig config = shortTimeouts(), server::BackendApi* backend = nullptr,
                      server::net::SharedDirectory shared = {});
  ~TestServer();

  static server::net::ServerConfig shortTimeouts();
  std::string roomsToken(const std::string& user) const { return tokens.issue("rooms", user, 60s); }
  std::string chatToken(const std::string& user) const { return tokens.issue("chat", user, 60s); }
  unsigned short port() const { return server->port(); }

  // A rooms client authenticated as `user`, in the lobby when `lobby` is set.
  std::unique_ptr<TestClient> roomsClient(const std::string& user, bool lobby = true);

  server::ServiceTokens tokens{std::string(32, 'k')};
  std::unique_ptr<server::net::Server> server;
};

// A POST over a fresh connection (with the session as bearer when given); the answer's body.
std::string httpPost(unsigned short port, const std::string& path, const std::string& body,
                     const std::string& session = "");
// The value of a text field of a small JSON body ("" when missing).
std::string jsonText(const std::string& body, const std::string& key);

// A new account of the backend behind `port` (custom login), with its rooms token.
struct TestAccount {
  std::string id;
  std::string session;
  std::string roomsToken;
};
TestAccount newTestAccount(unsigned short port, const std::string& customId);

// Waits until `condition` holds, at most `timeout`; returns whether it held.
template <typename F>
bool eventually(F&& condition, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

}  // namespace quorvana::testing
