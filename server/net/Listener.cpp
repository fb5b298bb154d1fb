/*
 * Accepts TCP connections one at a time and gives each to an event loop as a TLS or plain HTTP
 * session. open() must succeed before run(), which starts a chain where each finished accept()
 * begins the next. The acceptor and the retry timer share one loop, and stop() posts its work
 * there. Handlers hold a shared_ptr, so the listener lives until the chain ends.
 */
#include "server/net/Listener.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/ssl.hpp>

#include "server/net/HttpSession.h"
#include "server/net/Log.h"

namespace quorvana::server::net {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

Listener::Listener(EventLoops& loops, ServerContext& context)
    : loops_(loops), acceptor_(loops.acceptor().io()), retry_(loops.acceptor().io()), context_(context) {}

bool Listener::open(const tcp::endpoint& endpoint, std::string& error) {
  boost::system::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  // Has to come before bind(). On POSIX systems it lets a restarted server take the port while old
  // connections are still in TIME_WAIT.
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = "cannot listen on " + endpoint.address().to_string() + ":" + std::to_string(endpoint.port()) + ": " +
            ec.message();
    return false;
  }
  return true;
}

// Asks the socket, so after opening port 0 it returns the port the system picked; 0 means the
// listener has no local address.
unsigned short Listener::port() const {
  boost::system::error_code ec;
  auto endpoint = acceptor_.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

void Listener::run() {
  asio::dispatch(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
}

void Listener::stop() {
  asio::post(acceptor_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    // Closing aborts a pending accept, and the cancel below ends a retry wait; either one could
    // otherwise carry the chain on.
    self->acceptor_.close(ignored);
    self->retry_.cancel();
  });
}

void Listener::noteRefused(const tcp::socket& socket) {
  ++refusedSinceLine_;
  const auto now = std::chrono::steady_clock::now();
  // At most one line a second, so a flood of refusals doesn't flood the log. Refusals in between
  // are only counted: after 40 silent ones the next line reports 41, with the address of the
  // latest peer.
  if (now - lastRefusedLine_ < std::chrono::seconds(1)) return;
  lastRefusedLine_ = now;
  boost::system::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  logLine(LogLevel::Info, "connection_refused",
          {{"reason", "max_connections"}, {"count", std::to_string(refusedSinceLine_)},
           {"limit", std::to_string(context_.config.maxConnections)},
           {"remote", ec ? "unknown" : peer.address().to_string()}});
  refusedSinceLine_ = 0;
}

void Listener::accept() {
  // The loop is chosen before the accept because the new socket is bound to that loop's io context
  // from the start.
  EventLoop& loop = loops_.next();
  acceptor_.async_accept(loop.io(), [self = shared_from_this(), &loop](boost::system::error_code ec, tcp::socket socket) {
    // The is_open() check also covers an accept that had already completed, with a connection or
    // another error, when stop() closed the acceptor.
    if (ec == asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors and the like: wait a little instead of spinning.
      logLine(LogLevel::Warn, "accept_failed", {{"error", ec.message()}});
      self->retry_.expires_after(std::chrono::milliseconds(50));
      self->retry_.async_wait([self](boost::system::error_code timerError) {
        if (!timerError) self->accept();
      });
      // Returns without reaching the accept() at the end, as the timer continues the chain; doing
      // both would leave two chains running.
      return;
    }
    if (self->context_.tracker.size() >= self->context_.config.maxConnections) {
      self->context_.metrics.error(ErrorKind::Overloaded);
      self->noteRefused(socket);
      boost::system::error_code ignored;
      socket.close(ignored);
    } else {
      // Turns off Nagle's algorithm, so small messages go out without waiting for earlier ones to
      // be acknowledged. A failure here doesn't stop the session.
      socket.set_option(tcp::no_delay(true), ec);
      // The session is made on its own loop, with the memory of that loop's thread.
      asio::post(loop.io(), [context = &self->context_, &loop, socket = std::move(socket)]() mutable {
        if (context->tls) {
          std::make_shared<HttpSession<TlsStream>>(std::move(socket), *context, loop)->run();
        } else {
          std::make_shared<HttpSession<PlainStream>>(std::move(socket), *context, loop)->run();
        }
      });
    }
    // Reached after a refusal as well, so the listener goes on accepting and closing connections
    // while the server is full.
    self->accept();
  });
}

}  // namespace quorvana::server::net
