#pragma once
// Reads the frames of a WebSocket client as its bytes come in, in pieces of any size: each
// whole data message (the fragments of one joined) and each control frame is handed on once,
// and what the protocol forbids stops the reading. The connection only moves bytes in and acts
// on what comes out, so the framing is checked apart from sockets (and fuzzed).

#include <cstddef>
#include <string>
#include <string_view>

#include "server/net/WsFraming.h"

namespace quorvana::server::net::ws {

enum class ReadStop { None, ProtocolError, TooBig };

class FrameReader {
 public:
  // Reads every whole frame of what an earlier call left plus `data` (`size` bytes, unmasked in
  // place). `onMessage(bool text, std::string_view message)` gets each whole data message and
  // `onControl(Opcode, std::string_view payload)` each close, ping and pong; either returns
  // false to stop reading (what is left is dropped). A message past `messageMax` bytes stops the
  // reading with TooBig, broken framing with ProtocolError; after either, nothing more is read.
  template <class OnMessage, class OnControl>
  ReadStop consume(char* data, std::size_t size, std::size_t messageMax, OnMessage&& onMessage,
                   OnControl&& onControl);

  // Drops what is held of a frame or a message.
  void clear() {
    partial_.clear();
    message_.clear();
    fragmented_ = false;
  }

 private:
  enum class Step { Go, Stop, ProtocolError };
  template <class OnMessage, class OnControl>
  Step frame(const FrameHeader& header, char* payload, std::size_t size, OnMessage& onMessage, OnControl& onControl);
  // Buffers that grew for a burst are given back once empty.
  static void shrink(std::string& buffer) {
    if (buffer.empty() && buffer.capacity() > kKeptBytes) std::string().swap(buffer);
  }
  static constexpr std::size_t kKeptBytes = 4096;

  std::string partial_;  // a frame not whole yet
  std::string message_;  // the fragments of a message so far
  bool fragmented_ = false;
  bool fragmentedText_ = false;
  bool failed_ = false;
};

template <class OnMessage, class OnControl>
ReadStop FrameReader::consume(char* data, std::size_t size, std::size_t messageMax, OnMessage&& onMessage,
                              OnControl&& onControl) {
  if (failed_) return ReadStop::None;
  char* buffer = data;
  std::size_t length = size;
  if (!partial_.empty()) {
    partial_.append(data, size);
    buffer = partial_.data();
    length = partial_.size();
  }
  std::size_t at = 0;
  ReadStop stop = ReadStop::None;
  bool reading = true;
  while (reading && at < length) {
    FrameHeader header;
    const auto result = readHeader(std::string_view(buffer + at, length - at), header);
    if (result == HeaderResult::NeedMore) break;
    if (result == HeaderResult::ProtocolError) {
      stop = ReadStop::ProtocolError;
      break;
    }
    const bool carriesData =
        header.opcode == Opcode::Text || header.opcode == Opcode::Binary || header.opcode == Opcode::Continuation;
    if (carriesData && (fragmented_ ? message_.size() : 0) + header.payloadBytes > messageMax) {
      stop = ReadStop::TooBig;
      break;
    }
    if (length - at < header.headerBytes + header.payloadBytes) break;
    char* payload = buffer + at + header.headerBytes;
    const auto payloadBytes = static_cast<std::size_t>(header.payloadBytes);
    unmask(payload, payloadBytes, header.mask);
    at += header.headerBytes + payloadBytes;
    const Step step = frame(header, payload, payloadBytes, onMessage, onControl);
    if (step == Step::ProtocolError) stop = ReadStop::ProtocolError;
    reading = step == Step::Go;
  }
  if (stop != ReadStop::None) {
    failed_ = true;
    clear();
  } else if (!reading) {
    partial_.clear();
  } else if (buffer == partial_.data()) {
    partial_.erase(0, at);
  } else {
    partial_.assign(buffer + at, length - at);
  }
  shrink(partial_);
  return stop;
}

template <class OnMessage, class OnControl>
FrameReader::Step FrameReader::frame(const FrameHeader& header, char* payload, std::size_t size,
                                     OnMessage& onMessage, OnControl& onControl) {
  const std::string_view bytes(payload, size);
  switch (header.opcode) {
    case Opcode::Text:
    case Opcode::Binary: {
      if (fragmented_) return Step::ProtocolError;
      const bool text = header.opcode == Opcode::Text;
      if (header.fin) return onMessage(text, bytes) ? Step::Go : Step::Stop;
      fragmented_ = true;
      fragmentedText_ = text;
      message_.assign(bytes);
      return Step::Go;
    }
    case Opcode::Continuation: {
      if (!fragmented_) return Step::ProtocolError;
      message_.append(bytes);
      if (!header.fin) return Step::Go;
      fragmented_ = false;
      const std::string message = std::move(message_);
      message_.clear();
      shrink(message_);
      return onMessage(fragmentedText_, std::string_view(message)) ? Step::Go : Step::Stop;
    }
    case Opcode::Close:
    case Opcode::Ping:
    case Opcode::Pong:
      return onControl(header.opcode, bytes) ? Step::Go : Step::Stop;
  }
  return Step::ProtocolError;
}

}  // namespace quorvana::server::net::ws
