#pragma once
// The JSON form of the room service's messages (documented in docs/protocol.md): reading
// requests into the room logic's types and writing its notices. Every reader checks types
// and ranges and reports what was wrong instead of throwing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "server/rooms/RoomNotice.h"

namespace quorvana::server::net {

// A JSON value as a room value: null, an integer within 32 bits, or a text. False otherwise.
bool readValue(const nlohmann::json& json, rooms::Value& value);
bool readProperties(const nlohmann::json& json, rooms::Properties& properties, std::string& why);
bool readOptions(const nlohmann::json& json, rooms::RoomOptions& options, std::string& why);
bool readUpdate(const nlohmann::json& json, rooms::RoomUpdate& update, std::string& why);

// The hot path's reading of a raiseEvent request in its plain form: only the keys type, code
// and content, an integer code, and a content that is null, a 32-bit integer or a text
// without escapes. `content` is then the content's JSON text as it is to be relayed. Anything
// else gives false and is read by the general path, which answers it the same way.
struct PlainEvent {
  std::int64_t code = 0;
  std::string_view content = "null";
  std::size_t textBytes = 0;  // of a text content
};
bool readPlainEvent(std::string_view line, PlainEvent& event);

// What the room logic says of a plain event before relaying it: None, BadEventCode or
// BadContent, the same answer readRaiseEvent gives for the document of that line.
rooms::RoomError checkPlainEvent(const PlainEvent& event, const rooms::RoomLimits& limits);

// The general reading of a raiseEvent document: its code and content, or why it is refused
// (BadEventCode, BadContent).
rooms::RoomError readRaiseEvent(const nlohmann::json& message, const rooms::RoomLimits& limits, int& code,
                                rooms::EventContent& content);

// One notice as one line of JSON text (no newline).
std::string writeNotice(const rooms::RoomNotice& notice);

// Appends the event message {"type":"event","code":C,"sender":S,"content":X}, where `content`
// is the content's JSON text. The one writer of it: writeNotice for an EventRaised and the
// hot path's relay of a plain event both come here, so both paths send the same bytes.
void appendEventMessage(std::string& out, int code, int sender, std::string_view content);

// A refusal of the room logic as an error message (see writeError in JsonText.h).
std::string writeRoomError(std::string_view op, rooms::RoomError error);

// The room is held by another server sharing the lobby: the client goes there and asks again
// by name (docs/protocol.md, "Several servers"). `seat`: a seat was promised for it there.
std::string writeRedirect(std::string_view op, const std::string& name, const std::string& url, bool seat);

}  // namespace quorvana::server::net
