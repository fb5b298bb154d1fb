// The WebSocket framing of a client's bytes: read whole or cut into pieces of any sizes (as a
// socket hands them over), the same messages and control frames come out, in the same order,
// and the reading stops at the same fault. The first input byte picks the cuts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "server/net/WsFrameReader.h"

using namespace quorvana::server::net;

namespace {

struct Outcome {
  std::vector<std::string> seen;  // "T..." text, "B..." binary, "8..." close, "9..." ping, "A..." pong
  ws::ReadStop stop = ws::ReadStop::None;
  bool operator==(const Outcome&) const = default;
};

constexpr std::size_t kMessageMax = 512;

// Reads `bytes` in pieces of `piece(i)` bytes until a fault or a close, as a connection does.
template <class Piece>
Outcome readInPieces(std::string bytes, Piece piece) {
  ws::FrameReader reader;
  Outcome outcome;
  bool closed = false;
  std::size_t at = 0;
  for (std::size_t i = 0; at < bytes.size() && !closed && outcome.stop == ws::ReadStop::None; ++i) {
    const std::size_t size = std::min(bytes.size() - at, piece(i));
    outcome.stop = reader.consume(
        bytes.data() + at, size, kMessageMax,
        [&](bool text, std::string_view message) {
          outcome.seen.push_back((text ? "T" : "B") + std::string(message));
          return true;
        },
        [&](ws::Opcode opcode, std::string_view payload) {
          outcome.seen.push_back(std::string(1, "0123456789A"[static_cast<int>(opcode)]) + std::string(payload));
          closed = opcode == ws::Opcode::Close;
          return !closed;
        });
    at += size;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t cuts = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = readInPieces(bytes, [&](std::size_t) { return bytes.size(); });
  const Outcome single = readInPieces(bytes, [](std::size_t) { return std::size_t{1}; });
  const Outcome varied = readInPieces(bytes, [&](std::size_t i) { return std::size_t{1} + (cuts * (i + 7)) % 23; });
  if (!(whole == single) || !(whole == varied)) std::abort();
  for (const auto& seen : whole.seen) {
    if (seen[0] == '8') (void)ws::closeCodeOf(std::string_view(seen).substr(1));
    if (seen[0] == 'T') (void)ws::validUtf8(std::string_view(seen).substr(1));
  }
  return 0;
}
