#include "server/net/WsConnection.h"

#include <boost/asio/post.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/net/Log.h"

namespace quorvana::server::net {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;

namespace {
constexpr std::size_t kKeptBatchBytes = 4096;
}  // namespace

template <class Stream>
WsConnection<Stream>::WsConnection(Stream&& stream, std::uint64_t id, std::string remoteAddress,
                           const ServerConfig& config, Metrics& metrics, ConnectionKind kind,
                           ConnectionTracker& tracker)
    : ws_(std::move(stream)),
      authTimer_(ws_.get_executor()),
      closeTimer_(ws_.get_executor()),
      id_(id),
      remoteAddress_(std::move(remoteAddress)),
      config_(config),
      metrics_(metrics),
      kind_(kind),
      tracker_(tracker) {}

template <class Stream>
WsConnection<Stream>::~WsConnection() {
  if (opened_) metrics_.connectionClosed(kind_);
  tracker_.remove(id_);
}

template <class Stream>
void WsConnection<Stream>::run(beast::http::request<beast::http::string_body> upgrade, WsEndpoint& endpoint) {
  tracker_.add(id_, this->weak_from_this());
  // The WebSocket stream keeps its own timeouts; the TCP one was for the HTTP request.
  beast::get_lowest_layer(ws_).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = config_.handshakeTimeout;
  timeouts.idle_timeout = config_.idleTimeout;
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(config_.wsMessageMax);
  ws_.auto_fragment(false);
  ws_.text(true);
  handler_ = endpoint.open(this->shared_from_this());
  ws_.async_accept(upgrade, beast::bind_front_handler(&WsConnection<Stream>::onAccept, this->shared_from_this()));
}

template <class Stream>
void WsConnection<Stream>::onAccept(beast::error_code ec) {
  if (ec) {
    if (ec == beast::error::timeout) metrics_.error(ErrorKind::Timeout);
    finish();
    return;
  }
  opened_ = true;
  metrics_.connectionOpened(kind_);
  if (closing_) {  // closed (shutdown) while the handshake ran
    sendClose();
    read();
    return;
  }
  {
    std::lock_guard lock(queueMutex_);
    if (!queued_.empty() && !writeScheduled_) {
      writeScheduled_ = true;
      post([self = this->shared_from_this()] { self->startWrite(); });
    }
  }
  authTimer_.expires_after(config_.authTimeout);
  authTimer_.async_wait([self = this->shared_from_this()](beast::error_code timerError) {
    if (timerError) return;  // cancelled: authenticated or closed
    self->metrics_.error(ErrorKind::Timeout);
    logLine(LogLevel::Info, "auth_timeout", {{"conn", std::to_string(self->id_)}});
    self->closeNow(CloseCode::PolicyViolation, "authentication timeout");
  });
  read();
}

template <class Stream>
void WsConnection<Stream>::authenticated() { authTimer_.cancel(); }

template <class Stream>
void WsConnection<Stream>::read() {
  ws_.async_read(readBuffer_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
}

template <class Stream>
void WsConnection<Stream>::onRead(beast::error_code ec) {
  if (ec) {
    if (ec == websocket::error::message_too_big) {
      metrics_.error(ErrorKind::MessageTooBig);
      logLine(LogLevel::Info, "message_too_big", {{"conn", std::to_string(id_)}});
    } else if (ec == beast::error::timeout) {
      metrics_.error(ErrorKind::Timeout);
      logLine(LogLevel::Info, "connection_timeout", {{"conn", std::to_string(id_)}});
    }
    finish();
    return;
  }
  if (!ws_.got_text()) {
    metrics_.error(ErrorKind::BadMessage);
    closeNow(CloseCode::PolicyViolation, "text messages only");
  } else if (!closing_ && handler_) {
    auto data = readBuffer_.data();
    handler_->onMessage(std::string_view(static_cast<const char*>(data.data()), data.size()));
  }
  readBuffer_.consume(readBuffer_.size());
  // Keep reading while closing too: the peer's close frame ends the read with an error.
  read();
}

template <class Stream>
void WsConnection<Stream>::post(std::function<void()> work) { asio::post(ws_.get_executor(), std::move(work)); }

template <class Stream>
void WsConnection<Stream>::send(Frame frame) {
  bool start = false;
  bool overflow = false;
  {
    std::lock_guard lock(queueMutex_);
    if (sendingClosed_) return;
    if (queuedBytes_ + frame->size() > config_.sendQueueMax) {
      sendingClosed_ = true;
      overflow = true;
      queued_.clear();
      queuedBytes_ = 0;
    } else {
      queuedBytes_ += frame->size();
      queued_.push_back(std::move(frame));
      if (!writeScheduled_) start = writeScheduled_ = true;
    }
  }
  if (overflow) {
    metrics_.error(ErrorKind::SlowConsumer);
    logLine(LogLevel::Warn, "slow_consumer", {{"conn", std::to_string(id_)}, {"remote", remoteAddress_}});
    close(CloseCode::PolicyViolation, "send queue full");
  } else if (start) {
    post([self = this->shared_from_this()] { self->startWrite(); });
  }
}

template <class Stream>
void WsConnection<Stream>::startWrite() {
  if (closing_ || finished_ || !opened_) {
    // Nothing goes out now; an accept still running starts the writes when it succeeds.
    std::lock_guard lock(queueMutex_);
    writeScheduled_ = false;
    return;
  }
  {
    std::lock_guard lock(queueMutex_);
    std::size_t batch = 0;
    while (!queued_.empty() && (inFlight_.empty() || batch + queued_.front()->size() <= config_.writeBatchMax)) {
      batch += queued_.front()->size();
      queuedBytes_ -= queued_.front()->size();
      inFlight_.push_back(std::move(queued_.front()));
      queued_.pop_front();
    }
    if (inFlight_.empty()) {
      writeScheduled_ = false;
      return;
    }
  }
  // One message alone is written from its shared buffer; several are copied into one
  // contiguous message (a few hundred small buffers would cost far more in scatter-gather
  // bookkeeping than the copy).
  if (inFlight_.size() == 1) {
    writeInFlight_ = true;
    ws_.async_write(asio::buffer(*inFlight_.front()),
                    [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
    return;
  }
  batch_.clear();
  for (std::size_t i = 0; i < inFlight_.size(); ++i) {
    if (i > 0) batch_ += '\n';
    batch_ += *inFlight_[i];
  }
  inFlight_.clear();
  writeInFlight_ = true;
  ws_.async_write(asio::buffer(batch_), [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onWrite(ec); });
}

template <class Stream>
void WsConnection<Stream>::onWrite(beast::error_code ec) {
  writeInFlight_ = false;
  inFlight_.clear();
  // A burst may have grown the batch buffer; an idle connection keeps none of it.
  if (batch_.capacity() > kKeptBatchBytes) std::string().swap(batch_);
  if (ec) {
    std::lock_guard lock(queueMutex_);
    sendingClosed_ = true;
    queued_.clear();
    queuedBytes_ = 0;
    return;  // the read side sees the failure and finishes
  }
  if (pendingClose_) {
    sendClose();
    return;
  }
  startWrite();
}

template <class Stream>
void WsConnection<Stream>::close(CloseCode code, std::string_view reason) {
  post([self = this->shared_from_this(), code, why = std::string(reason)]() mutable { self->closeNow(code, std::move(why)); });
}

template <class Stream>
void WsConnection<Stream>::closeNow(CloseCode code, std::string reason) {
  if (closing_ || finished_) return;
  closing_ = true;
  authTimer_.cancel();
  {
    std::lock_guard lock(queueMutex_);
    sendingClosed_ = true;
  }
  // A close that cannot get out (the peer stopped reading) is cut off after the deadline.
  closeTimer_.expires_after(config_.closeTimeout);
  closeTimer_.async_wait([self = this->shared_from_this()](beast::error_code ec) {
    if (ec) return;
    beast::error_code ignored;
    beast::get_lowest_layer(self->ws_).socket().close(ignored);
  });
  pendingClose_ = websocket::close_reason(static_cast<websocket::close_code>(code), reason);
  if (!opened_) return;  // onAccept's failure or success path finishes it
  if (!writeInFlight_) sendClose();
}

template <class Stream>
void WsConnection<Stream>::sendClose() {
  auto reason = *pendingClose_;
  pendingClose_.reset();
  ws_.async_close(reason, [self = this->shared_from_this()](beast::error_code) {
    // The pending read ends once the peer answers (or the close deadline cuts it off).
  });
}

template <class Stream>
void WsConnection<Stream>::finish() {
  if (finished_) return;
  finished_ = true;
  authTimer_.cancel();
  closeTimer_.cancel();
  {
    std::lock_guard lock(queueMutex_);
    sendingClosed_ = true;
    queued_.clear();
    queuedBytes_ = 0;
  }
  // The handler stays alive with the connection: work posted to it after the close (a room
  // join finishing) still finds it and can undo itself.
  if (handler_) handler_->onClosed();
}

template class WsConnection<PlainStream>;
template class WsConnection<TlsStream>;

}  // namespace quorvana::server::net
