/*
 * Runs one HTTP request as a chain of asynchronous steps on the loop: resolve, connect, TLS
 * handshake for https, write, read. send builds an Exchange on the caller's thread and posts its
 * start to the loop; the handlers hold a shared_ptr to the Exchange, which keeps it alive until
 * the chain ends. Success and failure both go through finish, which closes the connection and
 * posts the reply to the World's mailbox. Destroying the HttpTransport does not cancel an
 * exchange; it clears the shared flag, so the callback is skipped.
 */
#include "platform/net/HttpTransport.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "platform/core/World.h"
#include "platform/net/ClientTls.h"
#include "platform/net/NetLoop.h"

namespace quorvana {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// 8388608 bytes; a larger body makes the read fail, so it is reported as a transport error
// starting with "reply: ".
constexpr std::size_t kMaxReplyBytes = 8u << 20;

// The request, buffer, parser and stream are members because the asynchronous operations refer to
// them after the starting function has returned.
struct Exchange : std::enable_shared_from_this<Exchange> {
  Exchange(NetLoop& loop, World& w, std::shared_ptr<std::atomic<bool>> l, HttpCall c, std::function<void(const HttpReply&)> d)
      : mailbox(w.mailbox()), live(std::move(l)), call(std::move(c)), done(std::move(d)), resolver(loop.context()), io(loop.context()) {}

  std::weak_ptr<Mailbox> mailbox;  // held weakly: a reply after the world is gone is dropped
  std::shared_ptr<std::atomic<bool>> live;
  HttpCall call;
  std::function<void(const HttpReply&)> done;
  tcp::resolver resolver;
  // A plain reference, so the loop's context must outlive the exchange.
  asio::io_context& io;
  // One of the two, made once the address says http:// or https://.
  std::unique_ptr<beast::tcp_stream> plain;
  std::unique_ptr<TlsClientStream> tls;
  NetAddress address;
  http::request<http::string_body> request;
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  bool finished = false;

  std::chrono::steady_clock::duration deadline() const {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(call.timeoutSeconds));
  }

  // Null until start has accepted the address, which is why finish tests it before closing.
  beast::tcp_stream* tcpStream() { return tls ? &tls->next_layer() : plain.get(); }

  // Runs `fn` on whichever stream there is.
  template <class Fn>
  void withStream(Fn&& fn) {
    if (tls) {
      fn(*tls);
    } else {
      fn(*plain);
    }
  }

  void finish(HttpReply reply) {
    // The first outcome wins. `done` is moved out below, so a second pass would have no callback
    // to deliver to.
    if (finished) return;
    finished = true;
    if (auto* stream = tcpStream()) {
      beast::error_code ignored;
      stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
      stream->close();
    }
    // The flag is read when the World runs this function, so a transport destroyed between posting
    // and delivery still silences the callback.
    postTo(mailbox, [flag = live, cb = std::move(done), reply = std::move(reply)] {
      if (flag->load() && cb) cb(reply);
    });
  }

  void failWith(std::string error) {
    HttpReply reply;
    reply.transportError = true;
    reply.error = std::move(error);
    finish(std::move(reply));
  }

  void failTransport(const std::string& what, const beast::error_code& ec) { failWith(what + ": " + ec.message()); }

  void start() {
    if (!parseAddress(call.url, address) || (address.scheme != "http" && address.scheme != "https")) {
      return failWith("bad address " + call.url);
    }
    if (address.scheme == "https") {
      tls = std::make_unique<TlsClientStream>(io, clientTlsContext());
      std::string error;
      // Must come before the handshake, which uses the host name and certificate check set here.
      if (!prepareTlsStream(*tls, address.host, error)) return failWith("tls: " + error);
    } else {
      plain = std::make_unique<beast::tcp_stream>(io);
    }
    request.method_string(call.method);
    request.target(address.target);
    request.version(11);
    request.set(http::field::host, address.authority());
    request.set(http::field::user_agent, "quorvana/1.4");
    // set replaces a field of the same name, so a caller's header overrides the Host or User-Agent
    // above, and a non-empty contentType overrides a Content-Type among the headers.
    for (const auto& [name, value] : call.headers) request.set(name, value);
    if (!call.contentType.empty()) request.set(http::field::content_type, call.contentType);
    request.body() = call.body;
    // Needs the final body, as it derives Content-Length from it.
    request.prepare_payload();
    parser.body_limit(kMaxReplyBytes);

    auto self = shared_from_this();
    // Set once and not renewed, so the steps share one limit: with 15 s, a lookup and connect that
    // take 5 s leave 10 s for handshake, request and reply.
    tcpStream()->expires_after(deadline());
    resolver.async_resolve(address.host, address.port, [self](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return self->failTransport("resolve", ec);
      self->tcpStream()->async_connect(results, [self](beast::error_code ec2, const tcp::endpoint&) {
        if (ec2) return self->failTransport("connect", ec2);
        if (!self->tls) return self->exchange();
        // The TLS handshake (certificate checked) runs within the same deadline.
        self->tls->async_handshake(asio::ssl::stream_base::client, [self](beast::error_code ec3) {
          if (ec3) return self->failTransport("tls", ec3);
          self->exchange();
        });
      });
    });
  }

  // The plain and TLS streams have different types, so the generic lambda is built for both.
  // `stream` is a reference into this Exchange and stays valid in the handlers because they also
  // hold `self`.
  void exchange() {
    auto self = shared_from_this();
    withStream([&](auto& stream) {
      http::async_write(stream, request, [self, &stream](beast::error_code ec3, std::size_t) {
        if (ec3) return self->failTransport("send", ec3);
        http::async_read(stream, self->buffer, self->parser, [self](beast::error_code ec4, std::size_t) {
          if (ec4) return self->failTransport("reply", ec4);
          auto& message = self->parser.get();
          HttpReply reply;
          reply.status = static_cast<int>(message.result_int());
          reply.body = std::move(message.body());
          for (const auto& field : message) reply.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
          // The reply counts as delivered even for a 404: transportError stays false, and status,
          // headers and body are kept next to the error text.
          if (reply.httpError()) reply.error = "HTTP " + std::to_string(reply.status);
          self->finish(std::move(reply));
        });
      });
    });
  }
};

}  // namespace

HttpTransport::HttpTransport(NetLoop& loop, World& world)
    : loop_(loop), world_(world), live_(std::make_shared<std::atomic<bool>>(true)) {}

HttpTransport::~HttpTransport() { live_->store(false); }

// The World is used here, on the caller's thread, just to get its mailbox. Nothing is reported
// before send returns; even a bad address is found on the loop and answered through the mailbox.
void HttpTransport::send(HttpCall call, std::function<void(const HttpReply&)> done) {
  auto exchange = std::make_shared<Exchange>(loop_, world_, live_, std::move(call), std::move(done));
  asio::post(loop_.context(), [exchange] { exchange->start(); });
}

}  // namespace quorvana
