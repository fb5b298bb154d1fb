#pragma once
// One HTTP connection, over plain TCP or TLS (Stream): a TLS one first finishes its handshake
// within the handshake timeout. Reads requests within the size and time limits, answers
// /healthz and /metrics itself, serves the browser build at /play/ (from memory), hands /backend/... and /social/... to the worker pool, and
// turns upgrades on /rooms and /chat into WebSocket connections.

#include <chrono>
#include <optional>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/net/EventLoop.h"
#include "server/net/ServerContext.h"
#include "server/net/Streams.h"

namespace quorvana::server::net {

template <class Stream>
class HttpSession final : public Closable, public std::enable_shared_from_this<HttpSession<Stream>> {
 public:
  // `loop`: the event loop the socket belongs to (its WebSocket connection starts there).
  HttpSession(boost::asio::ip::tcp::socket&& socket, ServerContext& context, EventLoop& loop);
  ~HttpSession() override;

  void run();
  void shutdown() override;
  void cutOff() override;

 private:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  using Response = boost::beast::http::response<boost::beast::http::string_body>;

  void onHandshake(boost::beast::error_code ec);
  void read();
  void onRead(boost::beast::error_code ec);
  void route(Request request);
  void callBackend(Request request);
  // A GET of the browser build under /play/ (`name`: the part after it).
  void serveWebFile(const Request& request, std::string_view name, bool keepAlive);
  void reply(Response response);
  void replyText(unsigned status, std::string body, bool keepAlive, std::string contentType = "text/plain");
  // {"error": code, "message": message}, the backend's error form. Both are fixed texts.
  void replyJson(unsigned status, std::string_view code, std::string_view message, bool keepAlive);
  void onWrite(bool close, boost::beast::error_code ec);
  void closeSocket(boost::asio::socket_base::shutdown_type how);

  Stream stream_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  ServerContext& context_;
  EventLoop& loop_;
  std::uint64_t id_;
  std::string remoteAddress_;
  std::optional<std::chrono::steady_clock::time_point> requestStarted_;  // the request being answered
  bool upgraded_ = false;
  bool busy_ = false;     // a request is being answered (shutdown waits for its reply)
  bool closing_ = false;  // shutting down: no keep-alive after the current reply
};

}  // namespace quorvana::server::net
