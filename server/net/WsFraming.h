#pragma once
// The WebSocket wire format the server speaks (RFC 6455, no extensions): the opening
// handshake's answer, reading the masked frames of a client and writing the unmasked frames
// of the server. Plain functions over bytes, so the connection code only moves them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvana::server::net::ws {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

struct FrameHeader {
  bool fin = false;
  Opcode opcode = Opcode::Text;
  std::size_t headerBytes = 0;  // bytes before the payload
  std::uint64_t payloadBytes = 0;
  std::uint8_t mask[4] = {};
};

enum class HeaderResult { Complete, NeedMore, ProtocolError };

// Reads the header of one client frame from the start of `bytes`. A client frame must be
// masked, use no reserved bits or opcodes, and a control frame must be whole and short.
HeaderResult readHeader(std::string_view bytes, FrameHeader& header);

// Unmasks `size` payload bytes in place; `offset` is their position within the payload.
void unmask(char* data, std::size_t size, const std::uint8_t mask[4], std::size_t offset = 0);

// The header of an unmasked, final server frame with `payloadBytes` of payload: 2 to 10
// bytes written to `out`; returns how many.
std::size_t writeHeader(char* out, Opcode opcode, std::uint64_t payloadBytes);
inline constexpr std::size_t kMaxHeaderBytes = 10;

// A whole control frame (close, ping, pong) with its payload, appended to `out`.
void appendControl(std::string& out, Opcode opcode, std::string_view payload);
// A close frame's payload: the code (big-endian) and a reason cut to fit a control frame.
std::string closePayload(std::uint16_t code, std::string_view reason);
// The code of a close frame's payload; 1005 (none given) when it has none.
std::uint16_t closeCodeOf(std::string_view payload);

// Whether `text` is valid UTF-8 (text messages must be).
bool validUtf8(std::string_view text);

// The Sec-WebSocket-Accept value answering a client's Sec-WebSocket-Key.
std::string acceptKey(std::string_view clientKey);

}  // namespace quorvana::server::net::ws
