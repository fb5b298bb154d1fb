#pragma once
// One WebSocket connection of the room or chat service, over plain TCP or TLS, framed here
// (WsFraming.h). It lives on one event loop: messages are read while the socket has data and
// handed to its handler there; frames queued during a pass of the loop go out at its end in
// one write. Deadlines are checked by the loop's sweep. A plain connection can move
// to another loop (its room's) once; frames from other threads wait in a small locked inbox.

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/net/Connection.h"
#include "server/net/ConnectionTracker.h"
#include "server/net/EventLoop.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/net/Streams.h"
#include "server/net/WsFrameReader.h"

namespace quorvana::server::net {

template <class Stream>
class WsConnection final : public Connection,
                           public Closable,
                           public Corked,
                           public Swept,
                           public ReadySocket,
                           public std::enable_shared_from_this<WsConnection<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, PlainStream>;
  // Plain connections keep the bare socket; TLS ones their stream.
  using Socket = std::conditional_t<kTls, Stream, boost::asio::ip::tcp::socket>;

  WsConnection(Stream&& stream, EventLoop& loop, std::uint64_t id, std::string remoteAddress,
               const ServerConfig& config, Metrics& metrics, ConnectionKind kind, ConnectionTracker& tracker);
  ~WsConnection() override;

  // Answers the upgrade request (or refuses it), then reads until the connection ends.
  // `early`: bytes the client sent behind its request.
  void run(const boost::beast::http::request<boost::beast::http::string_body>& upgrade, std::string early,
           WsEndpoint& endpoint);

  std::uint64_t id() const override { return id_; }
  const std::string& remoteAddress() const override { return remoteAddress_; }
  void send(Frame frame) override;
  void close(CloseCode code, std::string_view reason) override;
  void authenticated() override;
  void post(std::function<void()> work) override;
  EventLoop& loop() const override { return *loop_.load(std::memory_order_acquire); }
  std::chrono::steady_clock::time_point lastRead() const override { return lastRead_; }
  void sendOnLoop(const FrameRef& frame) override;
  void moveTo(EventLoop& target) override;
  void shutdown() override { close(CloseCode::GoingAway, "server shutting down"); }
  void cutOff() override;

  void flush() override;
  bool sweep(const EventLoop& loop, std::chrono::steady_clock::time_point now) override;
  void socketReady(bool readable, bool writable, bool ended) override;

 private:
  bool owner() const { return loop().inThisThread() && !moving_; }
  void refuseUpgrade(std::string response);
  void opened(std::string early);
  void read();
  // A TLS stream's read completed (a TLS connection never moves).
  void onRead(boost::system::error_code ec, std::size_t bytes);
  // A plain socket: reads what it has; its loop tells when more came.
  void drainPlain();
  void gotBytes(char* data, std::size_t bytes);
  // Reads and handles every whole frame of `data`.
  void consume(char* data, std::size_t size);
  // A close, ping or pong of the peer. False: stop reading (the connection is closing).
  bool handleControl(ws::Opcode opcode, std::string_view payload);
  void handleMessage(bool text, std::string_view message);
  // Appends `frame` to the open outgoing message, or to a new one when that would pass the
  // batch limit.
  void queue(std::string_view frame);
  // Writes the open message's header into the room kept for it in front of its frames.
  void closeMessage();
  void takeInbox();
  void markDirty();
  void writePlain();
  void writeTls();
  void waitWritable();
  void wroteAll();
  // The queued messages are written or dropped: out of the queue, counted for the loop.
  void clearQueue();
  void closeNow(std::uint16_t code, std::string_view reason);
  // A peer that does not read what it is sent: 1008, counted and logged, cut off soon.
  void closeSlowReader(std::string_view why);
  void finish();
  void startMove();
  void adopt();
  void closeSocket();
  void trimBuffers();

  Socket socket_;
  std::atomic<EventLoop*> loop_;
  EventLoop* moveTarget_ = nullptr;   // a move asked for, done once no read is pending
  bool moving_ = false;               // handed over: the target loop adopts the socket
  // A plain socket, once open, is held here and watched by its loop instead of the socket_.
  int fd_ = -1;
  std::uint64_t socketKey_ = 0;
  // The peer's end arrived: it is told by no further readiness, so reads go on past a short
  // one until they meet it.
  bool endArrived_ = false;
  std::atomic<std::uint32_t> generation_{0};  // completions of a socket before a move are ignored

  std::uint64_t id_;
  std::string remoteAddress_;
  const ServerConfig& config_;
  Metrics& metrics_;
  ConnectionKind kind_;
  ConnectionTracker& tracker_;
  std::unique_ptr<ConnectionHandler> handler_;

  // Reading (loop only). The buffer serves TLS streams; plain sockets read into their loop's,
  // so theirs takes no room.
  std::array<char, kTls ? 1024 : 0> readBuffer_{};
  ws::FrameReader reader_;
  bool readPending_ = false;
  std::chrono::steady_clock::time_point lastRead_;
  bool pingSent_ = false;
  // Whether a peer that is sent data still reads it: a ping with the data it is sent a while
  // after its last pong, answered by `pongDue_` (ServerConfig::pongTimeout).
  std::chrono::steady_clock::time_point lastPong_;
  std::optional<std::chrono::steady_clock::time_point> pongDue_;
  bool sentSincePong_ = false;
  bool pingWanted_ = false;  // the next data it is sent takes a ping along

  // Writing (loop only).
  // The queued data messages, framed as they go out: each frame is copied in once when it is
  // queued (one line of the open message) and the socket is written from here. The open
  // (last) message starts with room for its longest header, written when it closes; what a
  // short header leaves of that room in front of the first message is not sent (`queuedSkip_`).
  std::string queued_;
  std::size_t openMessage_ = kNoMessage;  // where the open message's header room starts
  std::size_t queuedSkip_ = 0;
  std::size_t queuedFrames_ = 0;
  static constexpr std::size_t kNoMessage = static_cast<std::size_t>(-1);
  std::string control_;   // control frames before the next data
  std::string pending_;   // bytes of a write the socket did not take yet
  bool dirty_ = false;
  bool writeWaiting_ = false;
  bool writeFailed_ = false;
  bool closeQueued_ = false;  // the close frame is in control_ or pending_

  // Thread-safe inbox of frames from other threads.
  std::mutex inboxMutex_;
  std::vector<Frame> inbox_;
  std::atomic<bool> inboxFull_{false};
  bool inboxPosted_ = false;  // under inboxMutex_

  // State (loop only).
  bool opened_ = false;
  bool closing_ = false;      // a close frame is queued or sent: no more data
  bool closeSent_ = false;
  bool peerClosed_ = false;
  bool finished_ = false;
  std::optional<std::chrono::steady_clock::time_point> authDeadline_;
  std::optional<std::chrono::steady_clock::time_point> closeDeadline_;
};

}  // namespace quorvana::server::net
