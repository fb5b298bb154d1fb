// The room service's reading of a client line. The plain raiseEvent reader of the hot path
// must take only what the general reader of the document takes, and answer it the same way:
// the same refusal, or the same code and the same content relayed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/net/RoomsWire.h"
#include "server/net/WsFraming.h"
#include "server/rooms/RoomTypes.h"

using namespace quorvana::server::net;
using namespace quorvana::server::rooms;
using nlohmann::json;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The JSON text a room value is relayed as.
std::string relayed(const EventContent& content) {
  if (const auto* number = std::get_if<std::int32_t>(&content)) return std::to_string(*number);
  if (const auto* text = std::get_if<std::string>(&content)) return json(*text).dump();
  return "null";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  PlainEvent plain;
  const bool isPlain = readPlainEvent(line, plain);
  // The framing refuses text that is not UTF-8 before any line is read.
  if (!ws::validUtf8(line)) return 0;
  const json document = json::parse(line, nullptr, /*allow_exceptions=*/false);
  RoomLimits limits;
  limits.maxTextBytes = 16;  // small, so both sides of the limit are reached
  if (isPlain) {
    check(!document.is_discarded() && document.is_object());
    check(document.value("type", "") == "raiseEvent");
    int code = -1;
    EventContent content;
    const RoomError general = readRaiseEvent(document, limits, code, content);
    check(general == checkPlainEvent(plain, limits));
    if (general == RoomError::None) {
      check(code == plain.code);
      check(relayed(content) == plain.content);
    }
  }
  if (!document.is_discarded() && document.is_object()) {
    std::string why;
    RoomOptions options;
    RoomUpdate update;
    Properties properties;
    int code = 0;
    EventContent content;
    (void)readOptions(document, options, why);
    (void)readUpdate(document, update, why);
    (void)readProperties(document, properties, why);
    (void)readRaiseEvent(document, limits, code, content);
    if (auto it = document.find("options"); it != document.end()) (void)readOptions(*it, options, why);
  }
  return 0;
}
