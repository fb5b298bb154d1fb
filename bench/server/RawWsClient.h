#pragma once
// A WebSocket client on a plain socket, light enough for a load generator to drive a server
// hard: masked text frames out (as RFC 6455 asks of a client), the server's unmasked frames
// in. Set-up (connect, opening handshake, request/answer exchanges) blocks; afterwards the
// socket is non-blocking and an event loop drives it: queueText() gathers frames, flush()
// sends everything gathered in one send(), drain() reads until the socket is empty (the loop
// must wait edge-triggered: a short read is taken as empty).
// Pings are answered; a close, a fragmented or binary message, or a broken frame ends it.

#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvana::bench {

class RawWsClient {
 public:
  RawWsClient() = default;
  RawWsClient(const RawWsClient&) = delete;
  RawWsClient& operator=(const RawWsClient&) = delete;
  ~RawWsClient();

  // Blocking: TCP connection to host:port (no Nagle) and the opening handshake on `path`.
  bool connect(const std::string& host, unsigned short port, const std::string& path, std::string& error);
  // Blocking: sends `request` (one text message; none when empty), then reads messages until
  // one holds any of `wants` (true, the message in `answer`) or an "error" object (false, it
  // in `error`). Other whole messages of the same reads are passed over (set-up chatter such
  // as playerEntered); a frame not yet whole is kept for drain().
  bool exchange(std::string_view request, std::initializer_list<std::string_view> wants, std::string& answer,
                std::string& error);
  void makeNonBlocking();

  int fd() const { return fd_; }
  bool closed() const { return closed_; }
  const std::string& closeReason() const { return closeReason_; }
  std::uint64_t reads() const { return reads_; }    // recv() calls so far
  std::uint64_t writes() const { return writes_; }  // send() calls after set-up

  // Appends one masked text frame holding `payload` to what the next flush() sends.
  void queueText(std::string_view payload);
  bool hasOutput() const { return !out_.empty(); }
  // One send() of everything queued; what the socket does not take waits for the next call.
  // False when the connection failed.
  bool flush();

  // Reads until the socket has nothing more (EAGAIN), calling onText(std::string_view) for
  // every text message. False once the connection is closed or broken.
  template <class OnText>
  bool drain(OnText&& onText);

 private:
  enum class Parse { Frame, NeedMore, Bad };
  struct Frame {
    std::uint8_t opcode = 0;
    bool fin = false;
    std::size_t bytes = 0;  // header and payload
    std::string_view payload;
  };
  static Parse parseFrame(const char* data, std::size_t size, Frame& frame);
  // A frame that is not a whole text message: ping, pong, close or a fault.
  void onControl(const Frame& frame);
  void fail(std::string reason);
  template <class OnText>
  std::size_t takeFrames(const char* data, std::size_t size, OnText& onText);
  static char* readScratch();
  static constexpr std::size_t kScratchBytes = 256 * 1024;
  static constexpr std::size_t kMaxMessageBytes = 64 * 1024 * 1024;

  int fd_ = -1;
  bool closed_ = false;
  std::string closeReason_;
  std::string in_;   // a frame not yet whole
  std::string out_;  // frames not yet sent
  std::uint64_t maskState_ = 0;
  std::uint64_t reads_ = 0;
  std::uint64_t writes_ = 0;
};

template <class OnText>
std::size_t RawWsClient::takeFrames(const char* data, std::size_t size, OnText& onText) {
  std::size_t at = 0;
  while (!closed_) {
    Frame frame;
    const Parse result = parseFrame(data + at, size - at, frame);
    if (result == Parse::NeedMore) {
      if (size - at > kMaxMessageBytes) fail("message above 64 MiB");
      return at;
    }
    if (result == Parse::Bad) {
      fail("broken frame from the server");
      return size;
    }
    if (frame.opcode == 1 && frame.fin) {
      onText(frame.payload);
    } else {
      onControl(frame);
    }
    at += frame.bytes;
  }
  return size;
}

template <class OnText>
bool RawWsClient::drain(OnText&& onText) {
  char* scratch = readScratch();
  while (!closed_) {
    const ssize_t got = ::recv(fd_, scratch, kScratchBytes, MSG_DONTWAIT);
    ++reads_;
    if (got > 0) {
      const auto size = static_cast<std::size_t>(got);
      if (in_.empty()) {
        const std::size_t used = takeFrames(scratch, size, onText);
        if (used < size) in_.assign(scratch + used, size - used);
      } else {
        in_.append(scratch, size);
        const std::size_t used = takeFrames(in_.data(), in_.size(), onText);
        in_.erase(0, used);
      }
      // A short read emptied the socket: with edge-triggered readiness, data arriving later
      // reports the socket again, so the read that would only say EAGAIN is saved.
      if (size < kScratchBytes) return !closed_;
      continue;
    }
    if (got == 0) {
      fail("the server closed the connection");
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return true;
    } else if (errno != EINTR) {
      fail(std::string("read: ") + std::strerror(errno));
    }
  }
  return false;
}

}  // namespace quorvana::bench
