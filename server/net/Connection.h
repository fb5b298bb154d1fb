#pragma once
// What the room and chat services see of one WebSocket connection, without any network
// header: a thread-safe send of a shared, already serialised message, a send of a frame of
// its loop's pool from that loop, a close with a code, a way to run code on the connection's
// own loop, and a move to another loop (its room's).

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace quorvana::server::net {

class EventLoop;
class FrameRef;

// One serialised outgoing message. Recipients of a broadcast share the same bytes.
using Frame = std::shared_ptr<const std::string>;

inline Frame makeFrame(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

enum class CloseCode : std::uint16_t {
  Normal = 1000,
  GoingAway = 1001,       // server shutting down
  PolicyViolation = 1008,  // bad authentication, send queue overflow, protocol misuse
  TooBig = 1009,           // incoming message past the limit (sent by the WebSocket layer)
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual std::uint64_t id() const = 0;
  virtual const std::string& remoteAddress() const = 0;

  // Queues `frame` behind what is already queued; one write is in flight at a time and
  // queued messages are coalesced into one WebSocket message, one per line. When the queue
  // would pass its byte limit the connection is closed with 1008 instead. Thread-safe;
  // frames sent after a close are dropped.
  virtual void send(Frame frame) = 0;

  // Sends what is in flight, then the close frame; cut off when that cannot finish in time.
  // Thread-safe, idempotent.
  virtual void close(CloseCode code, std::string_view reason) = 0;

  // The client proved who it is: stops the authentication timeout. loop() only.
  virtual void authenticated() = 0;

  // Runs `work` on the connection's loop (where its handler runs), after what is already
  // posted there. Thread-safe.
  virtual void post(std::function<void()> work) = 0;

  // The loop the connection runs on now. It changes at most by moveTo.
  virtual EventLoop& loop() const = 0;
  // When the bytes being handled were read (the message's arrival). Loop only.
  virtual std::chrono::steady_clock::time_point lastRead() const = 0;
  // send() for a frame of loop()'s pool, from loop() only: no lock, no copy.
  virtual void sendOnLoop(const FrameRef& frame) = 0;
  // Hands the connection to `target` (its room's loop), where its handler runs from then on,
  // after the messages already read. A transport that cannot move (TLS) stays. loop() only.
  virtual void moveTo(EventLoop& target) = 0;
};

// The service side of one connection. Every call runs on the connection's loop.
class ConnectionHandler {
 public:
  virtual ~ConnectionHandler() = default;
  // One incoming WebSocket text message; it may hold several requests, one per line.
  virtual void onMessage(std::string_view text) = 0;
  // The connection is gone (closed by either side, timed out or failed). Called once.
  virtual void onClosed() = 0;
};

// A WebSocket service (rooms, chat): makes the handler of each new connection.
class WsEndpoint {
 public:
  virtual ~WsEndpoint() = default;
  virtual std::unique_ptr<ConnectionHandler> open(std::shared_ptr<Connection> connection) = 0;
};

// Calls `line` for every non-empty line of `text` (a message may carry several requests).
template <typename F>
void forEachLine(std::string_view text, F&& line) {
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view piece = text.substr(0, end);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (!piece.empty()) line(piece);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

}  // namespace quorvana::server::net
