#include "server/net/WsConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/ssl.hpp>

#include "server/net/Log.h"
#include "server/net/WsFraming.h"

namespace quorvana::server::net {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Buffers that grew past this for a burst are given back once empty.
constexpr std::size_t kKeptBufferBytes = 4096;
// The buffer that joins a write behind the rest of an earlier one is given back past this.
constexpr std::size_t kKeptJoinedBytes = 1024 * 1024;
// A plain socket is read into a buffer of its loop thread this large at a time.
constexpr std::size_t kPlainReadBytes = 32 * 1024;

constexpr std::uint16_t kProtocolError = 1002;
constexpr std::uint16_t kInvalidPayload = 1007;

template <class Socket>
tcp::socket& lowest(Socket& socket) {
  if constexpr (std::is_same_v<Socket, tcp::socket>) {
    return socket;
  } else {
    return beast::get_lowest_layer(socket).socket();
  }
}

// A plain stream gives up its socket and the rest of it is left behind; a TLS stream is moved
// whole, because its session is needed for every later read and write. The two branches return
// different types, which works only because one of them is compiled per instantiation.
template <class Stream>
auto bareSocket(Stream&& stream) {
  if constexpr (std::is_same_v<std::decay_t<Stream>, PlainStream>) {
    return stream.release_socket();
  } else {
    return std::move(stream);
  }
}

}  // namespace

template <class Stream>
WsConnection<Stream>::WsConnection(Stream&& stream, EventLoop& loop, std::uint64_t id, std::string remoteAddress,
                                   const ServerConfig& config, Metrics& metrics, ConnectionKind kind,
                                   ConnectionTracker& tracker)
    : socket_(bareSocket(std::move(stream))),
      loop_(&loop),
      id_(id),
      remoteAddress_(std::move(remoteAddress)),
      config_(config),
      metrics_(metrics),
      kind_(kind),
      tracker_(tracker) {
  // Deadlines are kept in this class and checked by sweep(), so the stream's own timer is switched
  // off; an expiry left on it would cut off a quiet connection.
  if constexpr (kTls) beast::get_lowest_layer(socket_).expires_never();
}

template <class Stream>
WsConnection<Stream>::~WsConnection() {
  // Pairs with connectionOpened() in opened(); a refused upgrade never got there and must not be
  // counted as closed.
  if (opened_) metrics_.connectionClosed(kind_);
  if (fd_ >= 0) ::close(fd_);
  tracker_.remove(id_);
}

// The object must already be held by a shared_ptr, since weak_from_this and shared_from_this are
// used from the first step on.
template <class Stream>
void WsConnection<Stream>::run(const http::request<http::string_body>& upgrade, std::string early,
                               WsEndpoint& endpoint) {
  tracker_.add(id_, this->weak_from_this());
  const auto key = upgrade[http::field::sec_websocket_key];
  if (upgrade[http::field::sec_websocket_version] != "13") {
    refuseUpgrade("HTTP/1.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // A regular key has 24 characters (16 bytes in base64); one of up to 64 is accepted and hashed
  // as it stands.
  if (key.empty() || key.size() > 64 || upgrade.method() != http::verb::get) {
    refuseUpgrade("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // The answer goes into pending_, which both writers send ahead of control frames and data, so a
  // frame the handler sends while it is being opened cannot overtake it.
  pending_ = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ";
  pending_ += ws::acceptKey(std::string_view(key.data(), key.size()));
  pending_ += "\r\n\r\n";
  // The handler is set before opened() parses the early bytes; handleMessage drops messages while
  // there is none.
  handler_ = endpoint.open(this->shared_from_this());
  opened(std::move(early));
}

template <class Stream>
void WsConnection<Stream>::refuseUpgrade(std::string response) {
  // Set before the write, so read, flush and sweep leave the connection alone. The socket is
  // closed once the write ends, whether it worked or not, and the shared text keeps the buffer
  // alive until then.
  finished_ = true;
  auto text = std::make_shared<std::string>(std::move(response));
  asio::async_write(socket_, asio::buffer(*text), [self = this->shared_from_this(), text](boost::system::error_code, std::size_t) {
    self->closeSocket();
  });
}

template <class Stream>
void WsConnection<Stream>::opened(std::string early) {
  opened_ = true;
  metrics_.connectionOpened(kind_);
  const auto now = Clock::now();
  lastRead_ = now;
  lastPong_ = now;
  authDeadline_ = now + config_.authTimeout;
  if constexpr (!kTls) {
    boost::system::error_code ec;
    fd_ = socket_.release(ec);
    if (ec) fd_ = -1;
    if (fd_ >= 0) socketKey_ = loop().watchSocket(fd_, this->shared_from_this());
    if (socketKey_ == 0) return finish();
  }
  loop().watch(this->weak_from_this());
  markDirty();  // the answer to the upgrade
  if (!early.empty()) consume(early.data(), early.size());
  read();
}

template <class Stream>
void WsConnection<Stream>::authenticated() { authDeadline_.reset(); }

template <class Stream>
void WsConnection<Stream>::read() {
  // readPending_ means a TLS read is under way or, on a plain socket, a posted continuation is
  // waiting. While moving_ is set the read is left to adopt().
  if (finished_ || readPending_ || moving_) return;
  if constexpr (!kTls) {
    drainPlain();
    return;
  }
  readPending_ = true;
  socket_.async_read_some(asio::buffer(readBuffer_), [self = this->shared_from_this()](boost::system::error_code ec,
                                                                                       std::size_t bytes) {
    self->onRead(ec, bytes);
  });
}

template <class Stream>
void WsConnection<Stream>::onRead(boost::system::error_code ec, std::size_t bytes) {
  readPending_ = false;
  if (finished_) return;
  // Bytes that come together with an error are handled before the error ends the connection.
  if (bytes > 0) {
    gotBytes(readBuffer_.data(), bytes);
    if (finished_) return;
  }
  if (ec) {
    finish();
    return;
  }
  read();
}

template <class Stream>
void WsConnection<Stream>::gotBytes(char* data, std::size_t bytes) {
  loop().noteRead();
  // A plain socket is read in its loop's pass, which read the clock once for all of them.
  lastRead_ = kTls ? Clock::now() : loop().passStarted();
  pingSent_ = false;
  consume(data, bytes);
}

// Usually makes a single read. A short one ends the call, a full buffer posts a continuation so
// that other connections get a turn, and once the peer's end has arrived short reads are repeated
// until recv reports that end.
template <class Stream>
void WsConnection<Stream>::drainPlain() {
  if constexpr (!kTls) {
    // One buffer per loop thread: what a read leaves of a frame the reader keeps, and no
    // read starts while another one's bytes are being handled.
    static thread_local std::array<char, kPlainReadBytes> buffer;
    const int fd = fd_;
    ssize_t got;
    for (;;) {
      do {
        got = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      } while (got < 0 && errno == EINTR);
      // Zero is the peer's orderly end, as the buffer is never empty. "Would block" is no failure:
      // it leaves the loop below with got at -1.
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return finish();
      if (got > 0) {
        gotBytes(buffer.data(), static_cast<std::size_t>(got));
        if (finished_) return;
        // A handler may have asked for a move during its message. Here its bytes are dealt with
        // and nothing in the thread's buffer is in use, so the move can start.
        if (moveTarget_) return startMove();
      }
      // With 32768 bytes asked for, 100 received means the socket is drained and the loop stops;
      // with endArrived_ set it reads again, since no readiness will announce the end.
      if (got < 0 || got == static_cast<ssize_t>(buffer.size()) || !endArrived_) break;
    }
    if (got == static_cast<ssize_t>(buffer.size())) {
      readPending_ = true;
      // Maybe more behind, of which no new word comes: read on after the others had their turn.
      asio::post(loop().io(), [self = this->shared_from_this(), generation = generation_.load()] {
        // A move since the post has raised the generation. The target loop reads on its own then,
        // and this thread may not touch the other fields any more.
        if (generation != self->generation_.load()) return;
        self->readPending_ = false;
        if (self->moveTarget_) return self->startMove();
        self->read();
      });
      return;
    }
    // A read that came back short emptied the socket: the loop tells when more comes.
  }
}

template <class Stream>
void WsConnection<Stream>::socketReady(bool readable, bool writable, bool ended) {
  if constexpr (!kTls) {
    if (finished_ || moving_) return;
    // Has to be set before read() below, as drainPlain decides by it whether to go on after a
    // short read.
    if (ended) endArrived_ = true;
    if (writable && writeWaiting_) {
      // Cleared first, because flush() returns without writing while it is set.
      writeWaiting_ = false;
      flush();
    }
    if (readable) read();
  }
}

template <class Stream>
void WsConnection<Stream>::consume(char* data, std::size_t size) {
  const auto stop = reader_.consume(
      data, size, config_.wsMessageMax,
      [this](bool text, std::string_view message) {
        handleMessage(text, message);
        return !closing_ && !finished_;
      },
      [this](ws::Opcode opcode, std::string_view payload) { return handleControl(opcode, payload); });
  if (stop == ws::ReadStop::TooBig) {
    metrics_.error(ErrorKind::MessageTooBig);
    logLine(LogLevel::Info, "message_too_big", {{"conn", std::to_string(id_)}});
    closeNow(static_cast<std::uint16_t>(CloseCode::TooBig), "message too big");
  } else if (stop == ws::ReadStop::ProtocolError) {
    closeNow(kProtocolError, "protocol error");
  }
}

template <class Stream>
bool WsConnection<Stream>::handleControl(ws::Opcode opcode, std::string_view bytes) {
  switch (opcode) {
    case ws::Opcode::Ping:
      if (!closing_) {
        ws::appendControl(control_, ws::Opcode::Pong, bytes);
        markDirty();
      }
      return true;
    case ws::Opcode::Pong:
      // The peer reads what it is sent: the next check is due a while from now.
      pongDue_.reset();
      lastPong_ = lastRead_;
      return true;
    case ws::Opcode::Close:
      peerClosed_ = true;
      if (!closing_) {
        // Answered with the peer's own code; nothing else goes out after it.
        closeNow(ws::closeCodeOf(bytes), "");
      } else if (closeSent_) {
        finish();
      }
      return false;
    default:
      return true;
  }
}

template <class Stream>
void WsConnection<Stream>::handleMessage(bool text, std::string_view message) {
  if (closing_ || !handler_) return;
  if (!text) {
    metrics_.error(ErrorKind::BadMessage);
    closeNow(static_cast<std::uint16_t>(CloseCode::PolicyViolation), "text messages only");
    return;
  }
  // Checked on the joined message and not per fragment, because a character may be split between
  // two fragments.
  if (!ws::validUtf8(message)) {
    metrics_.error(ErrorKind::BadMessage);
    closeNow(kInvalidPayload, "text must be UTF-8");
    return;
  }
  handler_->onMessage(message);
}

template <class Stream>
void WsConnection<Stream>::post(std::function<void()> work) {
  asio::post(loop().io(), [self = this->shared_from_this(), work = std::move(work)]() mutable {
    // Moved meanwhile: the work follows the connection.
    if (!self->loop().inThisThread()) return self->post(std::move(work));
    work();
  });
}

template <class Stream>
void WsConnection<Stream>::send(Frame frame) {
  if (loop().inThisThread()) {
    if (inboxFull_.load(std::memory_order_acquire)) takeInbox();
    queue(*frame);
    return;
  }
  std::lock_guard lock(inboxMutex_);
  inbox_.push_back(std::move(frame));
  inboxFull_.store(true, std::memory_order_release);
  if (inboxPosted_) return;
  inboxPosted_ = true;
  asio::post(loop().io(), [self = this->shared_from_this()] { self->takeInbox(); });
}

template <class Stream>
void WsConnection<Stream>::sendOnLoop(const FrameRef& frame) {
  if (inboxFull_.load(std::memory_order_acquire)) takeInbox();
  queue(frame.view());
}

template <class Stream>
void WsConnection<Stream>::takeInbox() {
  if (!loop().inThisThread()) {
    asio::post(loop().io(), [self = this->shared_from_this()] { self->takeInbox(); });
    return;
  }
  std::vector<Frame> frames;
  {
    std::lock_guard lock(inboxMutex_);
    frames.swap(inbox_);
    inboxFull_.store(false, std::memory_order_relaxed);
    inboxPosted_ = false;
  }
  for (auto& frame : frames) queue(*frame);
}

template <class Stream>
void WsConnection<Stream>::queue(std::string_view frame) {
  if (closing_ || finished_ || writeFailed_) return;
  if (queued_.size() + ws::kMaxHeaderBytes + frame.size() > config_.sendQueueMax) {
    return closeSlowReader("send queue full");
  }
  if (openMessage_ != kNoMessage &&
      queued_.size() - openMessage_ - ws::kMaxHeaderBytes + 1 + frame.size() <= config_.writeBatchMax) {
    queued_ += '\n';
  } else {
    closeMessage();
    openMessage_ = queued_.size();
    queued_.append(ws::kMaxHeaderBytes, '\0');
  }
  queued_ += frame;
  ++queuedFrames_;
  sentSincePong_ = true;
  if (pingWanted_) {
    pingWanted_ = false;
    pongDue_ = Clock::now() + config_.pongTimeout;
    ws::appendControl(control_, ws::Opcode::Ping, "");
  }
  markDirty();
}

template <class Stream>
void WsConnection<Stream>::closeMessage() {
  if (openMessage_ == kNoMessage) return;
  const std::size_t payloadAt = openMessage_ + ws::kMaxHeaderBytes;
  char header[ws::kMaxHeaderBytes];
  const std::size_t headerBytes = ws::writeHeader(header, ws::Opcode::Text, queued_.size() - payloadAt);
  const std::size_t spare = ws::kMaxHeaderBytes - headerBytes;
  if (openMessage_ == 0) {
    // The first message: its header goes right before the payload, the room in front is skipped.
    queuedSkip_ = spare;
  } else if (spare > 0) {
    // Behind another one (more than a batch queued, rare): the payload closes up to its header.
    queued_.erase(openMessage_ + headerBytes, spare);
  }
  std::memcpy(queued_.data() + openMessage_ + (openMessage_ == 0 ? spare : 0), header, headerBytes);
  openMessage_ = kNoMessage;
}

template <class Stream>
void WsConnection<Stream>::closeSlowReader(std::string_view why) {
  metrics_.error(ErrorKind::SlowConsumer);
  logLine(LogLevel::Warn, "slow_consumer", {{"conn", std::to_string(id_)}, {"remote", remoteAddress_}, {"why", std::string(why)}});
  closeNow(static_cast<std::uint16_t>(CloseCode::PolicyViolation), why);
  // Its close frame waits behind what the peer does not read: a short while, then the cut.
  if (closeDeadline_) closeDeadline_ = std::min(*closeDeadline_, Clock::now() + config_.slowReaderCloseTimeout);
}

template <class Stream>
void WsConnection<Stream>::markDirty() {
  // One cork serves the frames queued until the next flush. During a move nothing is corked;
  // adopt() does it on the target loop.
  if (dirty_ || moving_ || finished_) return;
  dirty_ = true;
  loop().cork(this->shared_from_this());
}

template <class Stream>
void WsConnection<Stream>::flush() {
  // A flush corked before a move can still arrive on the old loop; it must leave the fields to the
  // new owner.
  if (!owner()) return;
  dirty_ = false;
  // During a waiting write the frames stay queued; socketReady() or the end of the TLS write picks
  // them up.
  if (finished_ || writeWaiting_ || writeFailed_) return;
  if constexpr (kTls) {
    writeTls();
  } else {
    writePlain();
  }
}

template <class Stream>
void WsConnection<Stream>::clearQueue() {
  loop().noteWritten(queuedFrames_);
  queued_.clear();
  openMessage_ = kNoMessage;
  queuedSkip_ = 0;
  queuedFrames_ = 0;
}

template <class Stream>
void WsConnection<Stream>::writePlain() {
  closeMessage();
  // Usually the queued messages go out as they are; behind the rest of an earlier write or
  // control frames they are joined with those into one copy, so the socket takes one write.
  static thread_local std::string joined;
  std::string_view out = std::string_view(queued_).substr(queuedSkip_);
  if (!pending_.empty() || !control_.empty()) {
    joined.clear();
    joined += pending_;
    joined += control_;
    joined += out;
    out = joined;
  }
  if (out.empty()) return wroteAll();
  ssize_t sent;
  do {
    sent = ::send(fd_, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      // The read side sees the failure too and finishes.
      writeFailed_ = true;
      clearQueue();
      control_.clear();
      pending_.clear();
      return;
    }
    sent = 0;
  }
  // What the socket did not take is kept, in order, for when it is writable.
  pending_.assign(out.substr(static_cast<std::size_t>(sent)));
  control_.clear();
  clearQueue();
  if (joined.capacity() > kKeptJoinedBytes) std::string().swap(joined);
  if (!pending_.empty()) return waitWritable();
  wroteAll();
}

template <class Stream>
void WsConnection<Stream>::writeTls() {
  if (pending_.empty()) {
    closeMessage();
    pending_ = std::move(control_);
    control_.clear();
    pending_.append(queued_, queuedSkip_);
    clearQueue();
  }
  if (pending_.empty()) return wroteAll();
  writeWaiting_ = true;
  asio::async_write(socket_, asio::buffer(pending_), [self = this->shared_from_this()](boost::system::error_code ec,
                                                                                      std::size_t) {
    self->writeWaiting_ = false;
    if (self->finished_) return;
    if (ec) {
      self->writeFailed_ = true;
      self->clearQueue();
      return;
    }
    self->pending_.clear();
    if (!self->queued_.empty() || !self->control_.empty()) {
      self->writeTls();
    } else {
      self->wroteAll();
    }
  });
}

template <class Stream>
void WsConnection<Stream>::waitWritable() {
  // The loop tells when the socket takes bytes again (socketReady).
  writeWaiting_ = true;
}

template <class Stream>
void WsConnection<Stream>::wroteAll() {
  trimBuffers();
  // With nothing left to write, the queued close frame must have gone out. If the peer has not
  // closed yet, its close frame or the deadline in sweep() ends the connection.
  if (closeQueued_ && !closeSent_) {
    closeSent_ = true;
    // Both closes are out: the TCP connection ends here.
    if (peerClosed_) finish();
  }
}

template <class Stream>
void WsConnection<Stream>::trimBuffers() {
  if (pending_.capacity() > kKeptBufferBytes) std::string().swap(pending_);
  if (control_.capacity() > kKeptBufferBytes) std::string().swap(control_);
  if (queued_.empty() && queued_.capacity() > kKeptBufferBytes) std::string().swap(queued_);
}

// Posted even from the loop's own thread, so a handler can call it in the middle of onMessage
// without the state changing under it. The reason is copied because the view may be gone by then.
template <class Stream>
void WsConnection<Stream>::close(CloseCode code, std::string_view reason) {
  asio::post(loop().io(), [self = this->shared_from_this(), code, why = std::string(reason)] {
    if (!self->loop().inThisThread()) return self->close(code, why);
    self->closeNow(static_cast<std::uint16_t>(code), why);
  });
}

template <class Stream>
void WsConnection<Stream>::cutOff() {
  asio::post(loop().io(), [self = this->shared_from_this()] {
    if (!self->loop().inThisThread()) return self->cutOff();  // moved meanwhile
    self->finish();
  });
}

template <class Stream>
void WsConnection<Stream>::closeNow(std::uint16_t code, std::string_view reason) {
  if (closing_ || finished_) return;
  closing_ = true;
  authDeadline_.reset();
  // What is queued stays unsent; a write the socket took in part still ends first.
  clearQueue();
  closeDeadline_ = Clock::now() + config_.closeTimeout;
  ws::appendControl(control_, ws::Opcode::Close, code == 1005 ? std::string() : ws::closePayload(code, reason));
  closeQueued_ = true;
  markDirty();
}

template <class Stream>
void WsConnection<Stream>::closeSocket() {
  if constexpr (!kTls) {
    if (socketKey_ != 0) {
      const auto self = this->shared_from_this();  // the loop may have held the last reference
      // The loop has to forget the descriptor before it is closed, as the system may give the same
      // number to a new socket at once.
      loop().unwatchSocket(fd_, socketKey_);
      socketKey_ = 0;
    }
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  boost::system::error_code ignored;
  // After opened() a plain socket_ no longer has a descriptor and this does nothing; it matters
  // for TLS and for a plain connection whose upgrade was refused.
  lowest(socket_).close(ignored);
}

template <class Stream>
void WsConnection<Stream>::finish() {
  if (finished_) return;
  finished_ = true;
  authDeadline_.reset();
  closeDeadline_.reset();
  closeSocket();
  clearQueue();
  control_.clear();
  pending_.clear();
  reader_.clear();
  trimBuffers();
  {
    std::lock_guard lock(inboxMutex_);
    inbox_.clear();
  }
  loop().noteClosed();
  // The handler stays alive with the connection: work posted to it after the close (a room
  // join finishing) still finds it and can undo itself.
  if (handler_) handler_->onClosed();
}

template <class Stream>
bool WsConnection<Stream>::sweep(const EventLoop& loop, Clock::time_point now) {
  if (&this->loop() != &loop || finished_) return false;
  if (authDeadline_ && now >= *authDeadline_) {
    metrics_.error(ErrorKind::Timeout);
    logLine(LogLevel::Info, "auth_timeout", {{"conn", std::to_string(id_)}});
    closeNow(static_cast<std::uint16_t>(CloseCode::PolicyViolation), "authentication timeout");
  }
  if (closeDeadline_ && now >= *closeDeadline_) {
    // A close that cannot get out (the peer stopped reading) is cut off.
    finish();
    return false;
  }
  if (!closing_ && pongDue_ && now >= *pongDue_) {
    closeSlowReader("no pong");
  } else if (!closing_ && !pongDue_ && sentSincePong_ && now - lastPong_ >= config_.pongTimeout / 4) {
    // Data went out since the last pong: does the peer still read? The ping rides with the
    // next data it is sent, so it costs no write of its own.
    sentSincePong_ = false;
    pingWanted_ = true;
  }
  if (!closing_) {
    const auto idle = now - lastRead_;
    if (idle >= config_.idleTimeout) {
      metrics_.error(ErrorKind::Timeout);
      logLine(LogLevel::Info, "connection_timeout", {{"conn", std::to_string(id_)}});
      finish();
      return false;
    }
    if (idle >= config_.idleTimeout / 2 && !pingSent_) {
      pingSent_ = true;
      ws::appendControl(control_, ws::Opcode::Ping, "");
      markDirty();
    }
  }
  return true;
}

template <class Stream>
void WsConnection<Stream>::moveTo(EventLoop& target) {
  if constexpr (kTls) {
    return;  // a TLS stream stays on its loop; frames reach it through the inbox
  } else {
    if (&target == &loop() || finished_ || closing_ || moving_) return;
    moveTarget_ = &target;
    // Done after the bytes being read now, if any, are handled (or by their read).
    asio::post(loop().io(), [self = this->shared_from_this(), generation = generation_.load()] {
      // drainPlain may have made the move already. The generation is looked at first, since the
      // other fields may then belong to the target loop.
      if (generation != self->generation_.load() || !self->moveTarget_ || self->finished_) return;
      self->startMove();
    });
  }
}

template <class Stream>
void WsConnection<Stream>::startMove() {
  EventLoop& target = *moveTarget_;
  moveTarget_ = nullptr;
  if constexpr (!kTls) {
    if (closing_) {
      read();
      return;
    }
    ++generation_;
    const auto self = this->shared_from_this();  // the loop may have held the last reference
    loop().unwatchSocket(fd_, socketKey_);
    socketKey_ = 0;
    readPending_ = false;  // a read posted on this loop is void after the move
    writeWaiting_ = false;
    dirty_ = false;
    moving_ = true;
    loop_.store(&target, std::memory_order_release);
    // Nothing of this object is touched here after the store: the target loop owns it.
    asio::post(target.io(), [self] { self->adopt(); });
  }
}

template <class Stream>
void WsConnection<Stream>::adopt() {
  if constexpr (!kTls) {
    moving_ = false;
    if (finished_) return;
    socketKey_ = loop().watchSocket(fd_, this->shared_from_this());
    if (socketKey_ == 0) return finish();
    loop().watch(this->weak_from_this());
    read();
    if (inboxFull_.load(std::memory_order_acquire)) takeInbox();
    if (!queued_.empty() || !control_.empty() || !pending_.empty()) markDirty();
  }
}

// The member bodies are defined here and not in the header, so both stream kinds have to be
// instantiated by name for other files to link.
template class WsConnection<PlainStream>;
template class WsConnection<TlsStream>;

}  // namespace quorvana::server::net
