/*
 * Runs one WebSocket connection on the network loop and reports its events on the main thread. The
 * public calls only post work to the loop, where the session resolves, connects, secures and
 * upgrades the socket, then keeps one read pending and sends queued texts one by one. Events
 * travel back through the world's mailbox and are dropped once the client has closed.
 */
#include "platform/net/WebSocketClient.h"

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>

#include "platform/core/World.h"
#include "platform/net/ClientTls.h"
#include "platform/net/NetLoop.h"

namespace quorvana {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Pending handlers hold a shared pointer to the session, so its socket, buffer and outbox outlive
// the client until the last handler has run.
struct WebSocketClient::Session : std::enable_shared_from_this<WebSocketClient::Session> {
  using PlainSocket = websocket::stream<beast::tcp_stream>;
  using TlsSocket = websocket::stream<TlsClientStream>;

  Session(NetLoop& l, World& w, Handlers h) : loop(l), mailbox(w.mailbox()), handlers(std::move(h)), resolver(l.context()) {}

  // A plain reference: the loop must outlive the session.
  NetLoop& loop;
  std::weak_ptr<Mailbox> mailbox;  // held weakly: a message after the world is gone is dropped
  Handlers handlers;
  // Cleared on the main thread by close() or the client's end: posted callbacks check it.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
  // Atomic because the loop writes it while open() reads it from the caller's thread.
  std::atomic<bool> isOpen{false};

  // I/O-thread state.
  tcp::resolver resolver;
  // One of the two, made once the address says ws:// or wss://.
  std::unique_ptr<PlainSocket> plain;
  std::unique_ptr<TlsSocket> tls;
  beast::flat_buffer buffer;
  // The front text is the one being written and must stay in place until the write ends; appending
  // to a deque does not move it.
  std::deque<std::string> outbox;
  bool writing = false;
  // Set once, by fail() or shutdown(), whichever comes first; the other then does nothing.
  bool closed = false;
  NetAddress address;

  // Hands a callback to the main thread unless the client is gone by then.
  // Runs `fn` on whichever socket there is; nothing before the address was read.
  template <class Fn>
  void withSocket(Fn&& fn) {
    if (tls) {
      fn(*tls);
    } else if (plain) {
      fn(*plain);
    }
  }

  void closeSocket() {
    withSocket([](auto& ws) {
      beast::error_code ignored;
      // Closing the TCP socket also aborts the operations pending on it.
      beast::get_lowest_layer(ws).socket().close(ignored);
    });
  }

  template <class Fn>
  void deliver(Fn fn) {
    // The flag is tested when the callback runs, not when it is posted, so close() also silences
    // callbacks already waiting in the mailbox.
    postTo(mailbox, [flag = live, fn = std::move(fn)]() mutable {
      if (flag->load()) fn();
    });
  }

  // Only the first failure is reported. Errors from the operations aborted by closing the socket
  // come back here and stop at the check.
  void fail(const std::string& reason) {
    if (closed) return;
    closed = true;
    isOpen = false;
    closeSocket();
    auto onClose = handlers.onClose;
    if (onClose) deliver([onClose, reason] { onClose(reason); });
  }

  void start(const std::string& url) {
    if (!parseAddress(url, address) || (address.scheme != "ws" && address.scheme != "wss")) {
      fail("bad address " + url);
      return;
    }
    if (address.scheme == "wss") {
      tls = std::make_unique<TlsSocket>(loop.context(), clientTlsContext());
      std::string error;
      if (!prepareTlsStream(tls->next_layer(), address.host, error)) return fail("tls: " + error);
    } else {
      plain = std::make_unique<PlainSocket>(loop.context());
    }
    auto self = shared_from_this();
    resolver.async_resolve(address.host, address.port, [self](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return self->fail("resolve: " + ec.message());
      self->withSocket([&](auto& ws) {
        // These ten seconds cover the connect and, for wss, the TLS handshake, but not the name
        // lookup before them.
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(ws).async_connect(results, [self](beast::error_code ec2, const tcp::endpoint&) {
          if (ec2) return self->fail("connect: " + ec2.message());
          self->secure();
        });
      });
    });
  }

  // wss: the TLS handshake (certificate checked) within the connect deadline; ws: nothing.
  void secure() {
    if (!tls) return handshake();
    auto self = shared_from_this();
    tls->next_layer().async_handshake(boost::asio::ssl::stream_base::client, [self](beast::error_code ec) {
      if (ec) return self->fail("tls: " + ec.message());
      self->handshake();
    });
  }

  void handshake() {
    auto self = shared_from_this();
    withSocket([&](auto& ws) {
      // The connect deadline must be lifted here, or it would cut the connection later; the
      // WebSocket stream's own timeouts take over.
      beast::get_lowest_layer(ws).expires_never();
      // Pings after 15 s without traffic and gives up after 30 s: a server that vanished without
      // closing (a dropped network) is noticed instead of waited for forever.
      ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(10), std::chrono::seconds(30), true});
      // That is 4,194,304 bytes; a larger message fails the read and so ends the connection.
      ws.read_message_max(4 << 20);  // a long room list may be large
      ws.async_handshake(address.authority(), address.target, [self](beast::error_code ec) {
        if (ec) return self->fail("handshake: " + ec.message());
        // Set before flush(), which sends what was queued while connecting. onOpen is posted
        // before the first read starts, ahead of any message.
        self->isOpen = true;
        if (auto onOpen = self->handlers.onOpen) self->deliver([onOpen] { onOpen(); });
        self->read();
        self->flush();
      });
    });
  }

  // Starts itself again after each message, so one read is pending at a time.
  void read() {
    auto self = shared_from_this();
    withSocket([&](auto& ws) {
      ws.async_read(buffer, [self, &ws](beast::error_code ec, std::size_t) {
        if (ec) {
          // A close by the server is reported with its code and text, such as "closed 1000 bye";
          // other errors give the system's message.
          const auto& why = ws.reason();
          const std::string reason = ec == websocket::error::closed
                                         ? "closed " + std::to_string(why.code) + " " + std::string(why.reason.data(), why.reason.size())
                                         : ec.message();
          return self->fail(reason);
        }
        std::string text = beast::buffers_to_string(self->buffer.data());
        // Reads append to the buffer, so without this the next message would begin with the old
        // one.
        self->buffer.consume(self->buffer.size());
        if (auto onMessage = self->handlers.onMessage) self->deliver([onMessage, text = std::move(text)] { onMessage(text); });
        self->read();
      });
    });
  }

  // Before the handshake is done, texts only collect here, in order.
  void queue(std::string text) {
    if (closed) return;
    outbox.push_back(std::move(text));
    if (isOpen) flush();
  }

  // The stream allows one write at a time. With A and B queued, A is written and removed, then its
  // handler calls here again for B.
  void flush() {
    if (writing || outbox.empty() || closed) return;
    writing = true;
    auto self = shared_from_this();
    withSocket([&](auto& ws) {
      ws.text(true);
      ws.async_write(asio::buffer(outbox.front()), [self](beast::error_code ec, std::size_t) {
        self->writing = false;
        if (ec) return self->fail("write: " + ec.message());
        self->outbox.pop_front();
        self->flush();
      });
    });
  }

  // An end the owner asked for, so onClose is not called. Setting `closed` first keeps the aborted
  // operations quiet too.
  void shutdown() {
    if (closed) return;
    closed = true;
    isOpen = false;
    resolver.cancel();
    auto self = shared_from_this();
    withSocket([&](auto& ws) {
      // Only an open WebSocket can exchange close frames; during connect or handshake the TCP
      // socket is simply closed, which aborts the attempt.
      if (ws.is_open()) {
        ws.async_close(websocket::close_code::normal, [self](beast::error_code) { self->closeSocket(); });
      } else {
        self->closeSocket();
      }
    });
  }
};

WebSocketClient::WebSocketClient(NetLoop& loop, World& world, Handlers handlers)
    : session_(std::make_shared<Session>(loop, world, std::move(handlers))) {}

// Closing again after an explicit close() is harmless, as shutdown() then returns at once.
WebSocketClient::~WebSocketClient() { close(); }

void WebSocketClient::connect(const std::string& url) {
  auto s = session_;
  asio::post(s->loop.context(), [s, url] { s->start(url); });
}

// Can be called right after connect(): the text waits in the outbox until the connection opens.
void WebSocketClient::send(std::string text) {
  auto s = session_;
  asio::post(s->loop.context(), [s, text = std::move(text)]() mutable { s->queue(std::move(text)); });
}

void WebSocketClient::close() {
  // Cleared at once instead of on the loop, so when this runs on the main thread no callback
  // follows its return.
  session_->live->store(false);
  auto s = session_;
  asio::post(s->loop.context(), [s] { s->shutdown(); });
}

// After close(), isOpen can stay true until the loop runs shutdown(), so `live` is checked as
// well.
bool WebSocketClient::open() const { return session_->isOpen && session_->live->load(); }

}  // namespace quorvana
