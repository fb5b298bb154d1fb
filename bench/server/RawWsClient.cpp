/*
 * Blocking set-up and frame-level work of the client: connect() opens the socket and does the HTTP
 * upgrade, exchange() trades text messages, and after makeNonBlocking() the event loop sends
 * through queueText() and flush(). Received bytes not yet parsed stay in in_ and frames to send
 * gather in out_, so both carry over from set-up into the loop. takeFrames() cuts input with
 * parseFrame() and passes whatever is not a whole text message to onControl(). fail() only marks
 * the connection closed; the descriptor lives until the destructor. connect() must come first,
 * since it seeds the masks and makes the socket.
 */
#include "RawWsClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <random>

#include <openssl/evp.h>

#include "server/net/WsFraming.h"

namespace quorvana::bench {
namespace {

constexpr std::uint8_t kClose = 8;
constexpr std::uint8_t kPing = 9;
constexpr std::uint8_t kPong = 10;

// Each frame gets a fresh mask; the key need not be strong, only unpredictable enough that no
// proxy could be steered by it, so a xorshift seeded from the system is plenty.
std::uint32_t nextMask(std::uint64_t& state) {
  // The state must never be zero: these three steps map zero to itself, and every mask would then
  // be zero.
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 16);
}

// A client frame: the server's header with the mask bit set and the key after it, and the
// payload masked (masking is the same XOR as the server's unmasking).
void appendFrame(std::string& out, std::uint8_t opcode, std::string_view payload, std::uint32_t mask) {
  namespace ws = server::net::ws;
  char header[ws::kMaxHeaderBytes + 4];
  std::size_t size = ws::writeHeader(header, static_cast<ws::Opcode>(opcode), payload.size());
  // The mask bit shares this byte with the 7-bit length: a 5-byte payload turns 0x05 into 0x85.
  header[1] = static_cast<char>(header[1] | 0x80);
  std::uint8_t key[4];
  std::memcpy(key, &mask, 4);
  std::memcpy(header + size, key, 4);
  size += 4;
  out.append(header, size);
  // Kept as an offset, not a pointer, because the append may move the buffer. Masking the copy in
  // place leaves the caller's bytes untouched.
  const std::size_t start = out.size();
  out.append(payload);
  ws::unmask(out.data() + start, payload.size(), key);
}

// send() may take only part of the bytes, so the view shrinks until nothing is left. MSG_NOSIGNAL
// turns a write to a closed peer into an error return instead of a SIGPIPE that would end the
// process. After false, part of the bytes may already be out.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Four characters come out for every three bytes begun, plus a terminating NUL, so the 64-byte
// buffer limits `size` to 45. The 16-byte nonce gives 24 characters.
std::string base64(const unsigned char* data, int size) {
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, data, size);
  return std::string(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
}

// The value of header `name` (matched without regard to case) in an HTTP head, or empty.
std::string headerValue(std::string_view head, std::string_view name) {
  // Starting at the first line break skips the status line.
  std::size_t at = head.find("\r\n");
  while (at != std::string_view::npos && at + 2 < head.size()) {
    const std::size_t begin = at + 2;
    const std::size_t end = head.find("\r\n", begin);
    const std::string_view line = head.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    const std::size_t colon = line.find(':');
    // Equal lengths keep both indexes below in range; a line without a colon gives npos and drops
    // out here too.
    if (colon == name.size()) {
      bool same = true;
      for (std::size_t i = 0; i < colon && same; ++i) {
        same = std::tolower(static_cast<unsigned char>(line[i])) == std::tolower(static_cast<unsigned char>(name[i]));
      }
      if (same) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        return std::string(value);
      }
    }
    at = end;
  }
  return {};
}

}  // namespace

RawWsClient::~RawWsClient() {
  if (fd_ >= 0) ::close(fd_);
}

char* RawWsClient::readScratch() {
  // One buffer serves all clients of a thread. Text passed to onText may point into it, so a
  // callback must not drain another client on the same thread.
  static thread_local std::string scratch(kScratchBytes, '\0');
  return scratch.data();
}

void RawWsClient::fail(std::string reason) {
  // The first reason wins; later failures are mostly consequences of it.
  if (closed_) return;
  closed_ = true;
  closeReason_ = std::move(reason);
}

bool RawWsClient::connect(const std::string& host, unsigned short port, const std::string& path, std::string& error) {
  std::random_device device;
  // Setting the lowest bit keeps the seed from being zero, as nextMask() needs.
  maskState_ = (static_cast<std::uint64_t>(device()) << 32 | device()) | 1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    error = "connect: not an IPv4 address: " + host;
    return false;
  }
  // From here on the destructor closes fd_, so the failure returns below leave it open.
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // Set-up is bounded: a server that stops answering fails the run instead of holding it.
  timeval timeout{30, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  const int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = std::string("connect: ") + std::strerror(errno);
    return false;
  }
  unsigned char nonce[16];
  for (auto& byte : nonce) byte = static_cast<unsigned char>(device());
  const std::string key = base64(nonce, sizeof nonce);
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!sendAll(fd_, request)) {
    error = "handshake: send failed";
    return false;
  }
  std::string head;
  std::size_t end = std::string::npos;
  char chunk[4096];
  // The terminator is searched in everything gathered so far, as it may be split between two
  // reads. The size test comes before the append, so the head can reach 16384 + 4096 bytes at
  // most.
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || head.size() > 16384) {
      error = "handshake: no answer";
      return false;
    }
    head.append(chunk, static_cast<std::size_t>(got));
  }
  in_ = head.substr(end + 4);  // the server may already have sent its first frames
  // Cuts the blank line and any frames, already saved in in_, but keeps the line break of the last
  // header.
  head.resize(end + 2);
  if (head.rfind("HTTP/1.1 101", 0) != 0 ||
      headerValue(head, "Sec-WebSocket-Accept") != server::net::ws::acceptKey(key)) {
    error = "handshake refused: " + head.substr(0, head.find("\r\n"));
    return false;
  }
  return true;
}

bool RawWsClient::exchange(std::string_view request, std::initializer_list<std::string_view> wants, std::string& answer,
                           std::string& error) {
  if (!request.empty()) queueText(request);
  if (!sendAll(fd_, out_)) {
    error = "send failed";
    return false;
  }
  out_.clear();
  enum { Waiting, Found, Refused } state = Waiting;
  auto onText = [&](std::string_view text) {
    // takeFrames() goes on through the rest of the buffer after a match, so later messages must
    // not overwrite the result.
    if (state != Waiting) return;
    for (std::string_view want : wants) {
      if (text.find(want) != std::string_view::npos) {
        state = Found;
        answer.assign(text);
        return;
      }
    }
    // Tested after `wants`, so a caller can ask for an error message as its answer.
    if (text.find("\"type\":\"error\"") != std::string_view::npos) {
      state = Refused;
      error.assign(text);
    }
  };
  // Frames left by the handshake or an earlier exchange are looked at before recv(), or an answer
  // already here would be waited for in vain. Erasing comes after the callbacks, whose views point
  // into in_.
  std::size_t used = takeFrames(in_.data(), in_.size(), onText);
  in_.erase(0, used);
  char chunk[65536];
  while (state == Waiting && !closed_) {
    const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      fail(got == 0 ? "the server closed the connection" : "no answer in time");
      break;
    }
    in_.append(chunk, static_cast<std::size_t>(got));
    used = takeFrames(in_.data(), in_.size(), onText);
    in_.erase(0, used);
  }
  // A pong owed to a ping of the set-up.
  if (!out_.empty() && sendAll(fd_, out_)) out_.clear();
  // Still waiting means the connection ended, so closeReason_ is set. An answer found ahead of a
  // close in the same read still counts as found.
  if (state == Waiting) error = closeReason_;
  return state == Found;
}

void RawWsClient::makeNonBlocking() {
  const int flags = ::fcntl(fd_, F_GETFL, 0);
  ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
}

void RawWsClient::queueText(std::string_view payload) { appendFrame(out_, 1, payload, nextMask(maskState_)); }

bool RawWsClient::flush() {
  while (!out_.empty() && !closed_) {
    const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // Counts attempts, including those that the socket refused or a signal interrupted.
    ++writes_;
    if (sent >= 0) {
      out_.erase(0, static_cast<std::size_t>(sent));
      return true;
    }
    // A full socket buffer is no failure: out_ stays as it is and hasOutput() remains true, so the
    // loop knows to call again.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    if (errno != EINTR) fail(std::string("write: ") + std::strerror(errno));
  }
  return !closed_;
}

// Looks at one frame at the start of `data` without consuming it; the caller advances by
// frame.bytes. The payload is a view into `data`, valid only while that buffer stands. `frame` is
// complete only when the result is Parse::Frame.
RawWsClient::Parse RawWsClient::parseFrame(const char* data, std::size_t size, Frame& frame) {
  if (size < 2) return Parse::NeedMore;
  const auto first = static_cast<unsigned char>(data[0]);
  const auto second = static_cast<unsigned char>(data[1]);
  // A server frame is never masked and uses no reserved bits (no extensions were agreed).
  if ((second & 0x80) != 0 || (first & 0x70) != 0) return Parse::Bad;
  frame.fin = (first & 0x80) != 0;
  frame.opcode = first & 0x0f;
  std::size_t header = 2;
  std::uint64_t length = second & 0x7f;
  if (length == 126) {
    if (size < 4) return Parse::NeedMore;
    // Network byte order: 81 7E 01 2C is a text frame of 1 << 8 | 0x2C = 300 payload bytes, 304
    // with its header.
    length = static_cast<std::uint64_t>(static_cast<unsigned char>(data[2])) << 8 | static_cast<unsigned char>(data[3]);
    header = 4;
  } else if (length == 127) {
    if (size < 10) return Parse::NeedMore;
    length = 0;
    for (int i = 2; i < 10; ++i) length = length << 8 | static_cast<unsigned char>(data[i]);
    header = 10;
    // Only this form can exceed the limit, as the 16-bit one ends at 65535. The bound also keeps
    // header + length from overflowing.
    if (length > kMaxMessageBytes) return Parse::Bad;
  }
  // Each branch has checked that size covers the header, so the subtraction cannot wrap.
  if (size - header < length) return Parse::NeedMore;
  frame.bytes = header + static_cast<std::size_t>(length);
  frame.payload = std::string_view(data + header, static_cast<std::size_t>(length));
  return Parse::Frame;
}

void RawWsClient::onControl(const Frame& frame) {
  switch (frame.opcode) {
    // A pong must carry the ping's payload back. It is only queued here and leaves with the next
    // send of out_.
    case kPing: appendFrame(out_, kPong, frame.payload, nextMask(maskState_)); break;
    case kPong: break;
    case kClose: {
      const std::uint16_t code = server::net::ws::closeCodeOf(frame.payload);
      // The first two payload bytes are the code, the rest is the server's reason text.
      fail("closed by the server with " + std::to_string(code) + " " +
           std::string(frame.payload.size() > 2 ? frame.payload.substr(2) : std::string_view{}));
      break;
    }
    // Reached by binary and continuation frames, and by a text frame without the fin bit, reported
    // as "opcode 1, fragmented".
    default: fail("unexpected frame (opcode " + std::to_string(frame.opcode) + (frame.fin ? ")" : ", fragmented)"));
  }
}

}  // namespace quorvana::bench
