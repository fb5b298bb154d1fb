#pragma once
// Accepts TCP connections on the accepting loop and starts an HTTP session for each on the
// next event loop in turn, refusing connections past the configured limit.

#include <chrono>
#include <cstdint>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "server/net/EventLoop.h"
#include "server/net/ServerContext.h"

namespace quorvana::server::net {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(EventLoops& loops, ServerContext& context);

  // Binds and listens; false and the reason in `error` when the address cannot be used.
  bool open(const boost::asio::ip::tcp::endpoint& endpoint, std::string& error);
  unsigned short port() const;
  void run();
  void stop();  // thread-safe

 private:
  void accept();
  // A connection refused by the connection limit: one log line a second at most, with the
  // number refused since the last one and the address of the one that wrote it, so a flood of
  // connections cannot flood the log.
  void noteRefused(const boost::asio::ip::tcp::socket& socket);

  EventLoops& loops_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer retry_;
  ServerContext& context_;
  std::chrono::steady_clock::time_point lastRefusedLine_{};
  std::uint64_t refusedSinceLine_ = 0;  // acceptor loop only, like the time above
};

}  // namespace quorvana::server::net
