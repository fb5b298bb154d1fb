#pragma once
// One WebSocket connection of the room or chat service (Beast over plain TCP or TLS). Lives as long as
// its pending I/O. Incoming messages go to its handler on the connection's strand; outgoing
// ones wait in a bounded queue with one write in flight.

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "server/net/Connection.h"
#include "server/net/ConnectionTracker.h"
#include "server/net/Metrics.h"
#include "server/net/ServerConfig.h"
#include "server/net/Streams.h"

namespace quorvana::server::net {

template <class Stream>
class WsConnection final : public Connection,
                           public Closable,
                           public std::enable_shared_from_this<WsConnection<Stream>> {
 public:
  WsConnection(Stream&& stream, std::uint64_t id, std::string remoteAddress,
               const ServerConfig& config, Metrics& metrics, ConnectionKind kind, ConnectionTracker& tracker);
  ~WsConnection() override;

  // Answers the upgrade request, then reads until the connection ends.
  void run(boost::beast::http::request<boost::beast::http::string_body> upgrade, WsEndpoint& endpoint);

  std::uint64_t id() const override { return id_; }
  const std::string& remoteAddress() const override { return remoteAddress_; }
  void send(Frame frame) override;
  void close(CloseCode code, std::string_view reason) override;
  void authenticated() override;
  void post(std::function<void()> work) override;
  void shutdown() override { close(CloseCode::GoingAway, "server shutting down"); }

 private:
  void onAccept(boost::beast::error_code ec);
  void read();
  void onRead(boost::beast::error_code ec);
  void startWrite();
  void onWrite(boost::beast::error_code ec);
  void closeNow(CloseCode code, std::string reason);
  void sendClose();
  void finish();

  boost::beast::websocket::stream<Stream> ws_;
  boost::beast::flat_buffer readBuffer_;
  boost::asio::steady_timer authTimer_;
  boost::asio::steady_timer closeTimer_;
  std::uint64_t id_;
  std::string remoteAddress_;
  const ServerConfig& config_;
  Metrics& metrics_;
  ConnectionKind kind_;
  ConnectionTracker& tracker_;
  std::unique_ptr<ConnectionHandler> handler_;

  // Shared with senders on other threads.
  std::mutex queueMutex_;
  std::deque<Frame> queued_;
  std::size_t queuedBytes_ = 0;
  bool writeScheduled_ = false;  // a startWrite is posted or a write is in flight
  bool sendingClosed_ = false;   // no more frames are taken

  // Strand only.
  std::vector<Frame> inFlight_;
  std::string batch_;  // coalesced messages of the write in flight
  bool writeInFlight_ = false;
  bool opened_ = false;
  bool closing_ = false;
  bool finished_ = false;
  std::optional<boost::beast::websocket::close_reason> pendingClose_;
};

}  // namespace quorvana::server::net
