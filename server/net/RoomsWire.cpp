/*
 * Turns request text into the room logic's types and notices back into text, keeping no state
 * between calls. An event request has two routes in: readPlainEvent scans the raw line without
 * building a document and checkPlainEvent judges the result, while readRaiseEvent works on a
 * parsed document and does both. The two routes meet again in appendEventMessage. The readers stop
 * at the first fault, so after a failure an output may be partly filled and must not be used.
 */
#include "server/net/RoomsWire.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "server/net/JsonText.h"
#include "server/rooms/Room.h"
#include "server/rooms/RoomJson.h"

namespace quorvana::server::net {

using nlohmann::json;
using namespace quorvana::server::rooms;

namespace {

json playerJson(const PlayerInfo& player) { return {{"actor", player.actorNumber}, {"name", player.name}}; }

json listingJson(const RoomListing& listing) {
  return {{"name", listing.name},
          {"playerCount", listing.playerCount},
          {"maxPlayers", listing.maxPlayers},
          {"isOpen", listing.isOpen},
          {"properties", propertiesJson(listing.lobbyProperties)}};
}

json roomJson(const RoomSnapshot& room) {
  // Starts as an array on purpose: a default json value is null, so an empty room would be written
  // as null instead of [].
  json players = json::array();
  for (const auto& player : room.players) players.push_back(playerJson(player));
  return {{"name", room.name},
          {"myActor", room.myActorNumber},
          {"master", room.masterActorNumber},
          {"maxPlayers", room.maxPlayers},
          {"isOpen", room.isOpen},
          {"isVisible", room.isVisible},
          {"customProperties", propertiesJson(room.customProperties)},
          {"lobbyKeys", room.lobbyKeys},
          {"players", std::move(players)}};
}

// Indent -1 keeps the text on one line. Bytes that are not valid UTF-8 become the replacement
// character, because the library's default handler would throw on them.
std::string dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

// A missing key is success and leaves `out` as it was, so the caller can tell "not given" from
// false. A key that is present with null is refused.
bool readBool(const json& object, const char* key, std::optional<bool>& out, std::string& why) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) {
    why = std::string(key) + " must be true or false";
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool readInt(const json& object, const char* key, std::optional<int>& out, std::string& why) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  // The unsigned case is tested as unsigned because the library counts both kinds as integers:
  // 18446744073709551615 read as a signed number would become -1 and pass the range. The limit of
  // one million either way also makes the cast to int below lossless.
  if (!it->is_number_integer() || (it->is_number_unsigned() && it->get<std::uint64_t>() > 1000000) ||
      (!it->is_number_unsigned() && (it->get<std::int64_t>() < -1000000 || it->get<std::int64_t>() > 1000000))) {
    why = std::string(key) + " must be a small integer";
    return false;
  }
  out = static_cast<int>(it->get<std::int64_t>());
  return true;
}

// A small scanner for readPlainEvent: every step fails on anything outside the plain form.
class PlainScanner {
 public:
  // Keeps a view, not a copy: the tokens handed out point into the caller's text and last only as
  // long as it does.
  explicit PlainScanner(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // On a mismatch only white space has been consumed, so the caller can go on to test for another
  // character, as readPlainEvent does with the comma and the closing brace.
  bool take(char c) {
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool atEnd() {
    skipSpace();
    return at_ == text_.size();
  }
  // A string without escapes or control characters, quotes included.
  bool plainString(std::string_view& token) {
    skipSpace();
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    const std::size_t start = at_++;
    while (at_ < text_.size()) {
      // As a signed char, a byte of a multi-byte UTF-8 character would be negative and fall under
      // the control character test below.
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        token = text_.substr(start, at_ - start);
        return true;
      }
      if (c == '\\' || c < 0x20) return false;
      ++at_;
    }
    return false;
  }
  // An integer in its shortest form, at most 18 digits (no fraction, no exponent).
  bool integer(std::string_view& token, std::int64_t& value) {
    skipSpace();
    const std::size_t start = at_;
    bool negative = false;
    if (at_ < text_.size() && text_[at_] == '-') {
      negative = true;
      ++at_;
    }
    const std::size_t digits = at_;
    std::int64_t number = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      // Past 18 digits the number is refused below; summing them would overflow first.
      if (at_ - digits < 18) number = number * 10 + (text_[at_] - '0');
      ++at_;
    }
    const std::size_t count = at_ - digits;
    // The token is relayed as written, so it must be what std::to_string would give for the
    // number: 007 is refused for its leading zero, and -0 because it would be written as 0.
    // Eighteen digits fit in 64 bits, so neither the sum nor its negation overflows.
    if (count == 0 || count > 18 || (count > 1 && text_[digits] == '0') || (negative && number == 0)) return false;
    // In 12.5 the digits stop at the dot; looking at the next byte refuses it before 12 is handed
    // out as a whole number.
    if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) return false;
    token = text_.substr(start, at_ - start);
    value = negative ? -number : number;
    return true;
  }
  // Does not look at what follows the word: for nullx it steps past null, and the caller's next
  // take() fails on the x.
  bool literal(std::string_view word) {
    skipSpace();
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// Keys may come in any order, each at most once. {"type":"raiseEvent","code":7,"content":"hi"}
// gives code 7, content "hi" with its quotes, and textBytes 2. The content is a view into `line`,
// so the line must outlive the event. Pass a fresh event: a request without content relies on the
// default null already in it.
bool readPlainEvent(std::string_view line, PlainEvent& event) {
  PlainScanner scan(line);
  if (!scan.take('{')) return false;
  bool type = false, code = false, content = false;
  for (;;) {
    std::string_view key;
    if (!scan.plainString(key) || !scan.take(':')) return false;
    // plainString keeps the quotes in its token, so the names compared here carry them too.
    if (key == "\"type\"") {
      std::string_view value;
      if (type || !scan.plainString(value) || value != "\"raiseEvent\"") return false;
      type = true;
    } else if (key == "\"code\"") {
      std::string_view token;
      if (code || !scan.integer(token, event.code)) return false;
      code = true;
    } else if (key == "\"content\"") {
      if (content) return false;
      content = true;
      std::string_view token;
      std::int64_t number = 0;
      if (scan.literal("null")) {
        event.content = "null";
      } else if (scan.plainString(token)) {
        event.content = token;
        // Less the two quotes. Without escapes, the bytes in the line are exactly the bytes of the
        // text, so the size limit can be applied without decoding.
        event.textBytes = token.size() - 2;
      } else if (scan.integer(token, number)) {
        // The scanner takes up to 18 digits, so 3000000000 gets this far; it is past 2147483647
        // and goes to the general path, which answers BadContent.
        if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
          return false;
        }
        event.content = token;
      } else {
        return false;
      }
    } else {
      return false;
    }
    // After a comma the loop demands another key, so a trailing comma before the brace is refused.
    if (scan.take(',')) continue;
    if (!scan.take('}')) return false;
    break;
  }
  // Content is optional, type and code are not, and only white space may follow the closing brace.
  return type && code && scan.atEnd();
}

// The code is judged before the content, as in readRaiseEvent, so a request wrong in both gets
// BadEventCode on either route. It is compared in 64 bits: 4294967297 is not cut down to 1 first.
// A number as content needs no test here, since readPlainEvent has already held it to 32 bits.
RoomError checkPlainEvent(const PlainEvent& event, const RoomLimits& limits) {
  if (event.code < kMinEventCode || event.code > kMaxEventCode) return RoomError::BadEventCode;
  if (event.textBytes > limits.maxTextBytes) return RoomError::BadContent;
  return RoomError::None;
}

RoomError readRaiseEvent(const json& message, const RoomLimits& limits, int& code, EventContent& content) {
  auto found = message.find("code");
  if (found == message.end() || !found->is_number_integer()) return RoomError::BadEventCode;
  // A code past the 64-bit range of a signed number is unsigned in the document.
  if (found->is_number_unsigned() && found->get<std::uint64_t>() > static_cast<std::uint64_t>(kMaxEventCode)) {
    return RoomError::BadEventCode;
  }
  const auto number = found->get<std::int64_t>();
  if (number < kMinEventCode || number > kMaxEventCode) return RoomError::BadEventCode;
  code = static_cast<int>(number);
  // Missing content means null, whatever the caller's variable held before.
  content = std::monostate{};
  if (auto it = message.find("content"); it != message.end() && !readValue(*it, content)) return RoomError::BadContent;
  // The code has passed its range by now, so whatever validateEvent still objects to is reported
  // as BadContent.
  return validateEvent(code, content, limits) == RoomError::None ? RoomError::None : RoomError::BadContent;
}

// The unsigned test must come before the integer test, which is true for unsigned numbers as well.
// 2147483648 is refused and -2147483648 is kept. Booleans, fractions, arrays and objects are
// refused, and a refusal leaves `out` untouched.
bool readValue(const json& value, Value& out) {
  if (value.is_null()) {
    out = std::monostate{};
  } else if (value.is_string()) {
    out = value.get<std::string>();
  } else if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
    out = static_cast<std::int32_t>(number);
  } else if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
      return false;
    }
    out = static_cast<std::int32_t>(number);
  } else {
    return false;
  }
  return true;
}

bool readProperties(const json& object, Properties& properties, std::string& why) {
  if (!object.is_object()) {
    why = "properties must be an object";
    return false;
  }
  for (const auto& [key, value] : object.items()) {
    Value parsed;
    if (!readValue(value, parsed)) {
      // The key comes from the client, so at most 32 bytes of it are echoed, which bounds the
      // length of the message.
      why = "property " + key.substr(0, 32) + " must be null, a 32-bit integer or a text";
      return false;
    }
    // Merges into what the map already holds, replacing an entry of the same key. A null is stored
    // as an entry, not skipped.
    properties.insert_or_assign(key, std::move(parsed));
  }
  return true;
}

bool readOptions(const json& object, RoomOptions& options, std::string& why) {
  if (!object.is_object()) {
    why = "options must be an object";
    return false;
  }
  std::optional<int> maxPlayers;
  std::optional<bool> isOpen, isVisible;
  if (!readInt(object, "maxPlayers", maxPlayers, why) || !readBool(object, "isOpen", isOpen, why) ||
      !readBool(object, "isVisible", isVisible, why)) {
    return false;
  }
  // Absent settings get their defaults here: 0 for maxPlayers, open and visible. These three
  // overwrite what the caller had in `options`, whereas properties and lobby keys are added to it.
  options.maxPlayers = maxPlayers.value_or(0);
  options.isOpen = isOpen.value_or(true);
  options.isVisible = isVisible.value_or(true);
  if (auto it = object.find("customProperties"); it != object.end()) {
    if (!readProperties(*it, options.customProperties, why)) return false;
  }
  if (auto it = object.find("lobbyKeys"); it != object.end()) {
    if (!it->is_array()) {
      why = "lobbyKeys must be an array of texts";
      return false;
    }
    for (const auto& key : *it) {
      if (!key.is_string()) {
        why = "lobbyKeys must be an array of texts";
        return false;
      }
      options.lobbyKeys.push_back(key.get<std::string>());
    }
  }
  return true;
}

// Unlike readOptions it fills in no defaults: a setting that is not in the request stays unset in
// `update`, so it can be told from one set to false or 0.
bool readUpdate(const json& object, RoomUpdate& update, std::string& why) {
  if (!readBool(object, "isOpen", update.isOpen, why) || !readBool(object, "isVisible", update.isVisible, why) ||
      !readInt(object, "maxPlayers", update.maxPlayers, why)) {
    return false;
  }
  if (auto it = object.find("properties"); it != object.end()) {
    if (!readProperties(*it, update.properties, why)) return false;
  }
  return true;
}

// The visitor needs an overload for each kind of notice; a new kind without one does not compile.
std::string writeNotice(const RoomNotice& notice) {
  struct Writer {
    std::string operator()(const JoinedRoom& n) const {
      return dump({{"type", "joined"}, {"created", n.created}, {"room", roomJson(n.room)}});
    }
    std::string operator()(const LeftRoom& n) const { return dump({{"type", "left"}, {"name", n.name}}); }
    std::string operator()(const PlayerEntered& n) const {
      return dump({{"type", "playerEntered"}, {"player", playerJson(n.player)}});
    }
    std::string operator()(const PlayerLeft& n) const {
      return dump({{"type", "playerLeft"}, {"player", playerJson(n.player)}});
    }
    std::string operator()(const MasterChanged& n) const {
      return dump({{"type", "masterChanged"}, {"master", n.masterActorNumber}});
    }
    std::string operator()(const PropertiesChanged& n) const {
      json message = {{"type", "propertiesChanged"}, {"by", n.byActorNumber}, {"properties", propertiesJson(n.properties)}};
      // Settings that are unset in the notice are left out of the message, not sent as null;
      // `properties` is written even when empty.
      if (n.isOpen) message["isOpen"] = *n.isOpen;
      if (n.isVisible) message["isVisible"] = *n.isVisible;
      if (n.maxPlayers) message["maxPlayers"] = *n.maxPlayers;
      return dump(message);
    }
    // Written by hand, once per event, shared by every recipient.
    std::string operator()(const EventRaised& n) const {
      std::string content;
      // Builds the content as JSON text, the same form a plain event already has. Null is the
      // remaining case of the variant.
      if (const auto* number = std::get_if<std::int32_t>(&n.content)) {
        content = std::to_string(*number);
      } else if (const auto* text = std::get_if<std::string>(&n.content)) {
        appendJsonString(content, *text);
      } else {
        content = "null";
      }
      std::string text;
      appendEventMessage(text, n.code, n.senderActorNumber, content);
      return text;
    }
    std::string operator()(const RoomList& n) const {
      json list = json::array();
      for (const auto& listing : n.rooms) list.push_back(listingJson(listing));
      return dump({{"type", "lobbyJoined"}, {"rooms", std::move(list)}});
    }
    std::string operator()(const RoomListUpdate& n) const {
      json changed = json::array();
      for (const auto& listing : n.changed) changed.push_back(listingJson(listing));
      return dump({{"type", "roomListUpdate"}, {"changed", std::move(changed)}, {"removed", n.removed}});
    }
  };
  return std::visit(Writer{}, notice);
}

// The content goes in as it stands, without quoting or escaping, so it must already be valid JSON.
// Code 7 from sender 2 with "hi" appends {"type":"event","code":7,"sender":2,"content":"hi"}. What
// `out` held before is kept.
void appendEventMessage(std::string& out, int code, int sender, std::string_view content) {
  out += "{\"type\":\"event\",\"code\":";
  out += std::to_string(code);
  out += ",\"sender\":";
  out += std::to_string(sender);
  out += ",\"content\":";
  out += content;
  out += '}';
}

std::string writeRoomError(std::string_view op, RoomError error) {
  return writeError(op, errorCode(error), errorReason(error));
}

std::string writeRedirect(std::string_view op, const std::string& name, const std::string& url, bool seat) {
  // Each inner pair starts with a string, which is what makes the library build an object from
  // this list and not an array of arrays.
  return json{{"type", "redirect"}, {"op", op}, {"name", name}, {"url", url}, {"seat", seat}}.dump();
}

}  // namespace quorvana::server::net
