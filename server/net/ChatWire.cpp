/*
 * Turns one line into a ChatRequest without throwing on malformed JSON, checking types but leaving
 * meaning to the caller. The op is filled first, so a later field error can still name the request
 * it belongs to.
 */
#include "server/net/ChatWire.h"

namespace quorvana::server::net {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxNames = 1024;

// Appends to names, so the request must start out empty; a failure midway leaves the earlier names
// in it. An array of 1024 passes and 1025 is refused, while empty and repeated names are kept.
bool readNames(const json& message, const char* key, std::vector<std::string>& names) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_array() || it->size() > kMaxNames) return false;
  for (const auto& name : *it) {
    if (!name.is_string()) return false;
    names.push_back(name.get<std::string>());
  }
  return true;
}

bool readText(const json& message, const char* key, std::string& out) {
  auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

ChatRead readChatRequest(std::string_view line, bool authenticated, ChatRequest& request, std::string& why) {
  // With exceptions off, a syntax error gives a discarded value, caught by the check below.
  request.document = json::parse(line, nullptr, /*allow_exceptions=*/false);
  const json& message = request.document;
  if (message.is_discarded() || !message.is_object() || !readText(message, "type", request.op)) {
    why = "each line must be one JSON object with a text field type";
    return ChatRead::NotARequest;
  }
  if (!authenticated) return ChatRead::Ok;
  const std::string& op = request.op;
  if (op == "subscribe" || op == "unsubscribe" || op == "addFriends" || op == "removeFriends") {
    if (!readNames(message, op == "subscribe" || op == "unsubscribe" ? "channels" : "users", request.names)) {
      why = "expected an array of texts";
      return ChatRead::BadFields;
    }
  } else if (op == "publish" || op == "privateMessage") {
    const bool publish = op == "publish";
    if (!readText(message, publish ? "channel" : "target", request.to) || !readText(message, "message", request.text)) {
      why = publish ? "publish needs channel and message" : "privateMessage needs target and message";
      return ChatRead::BadFields;
    }
  } else if (op == "setStatus") {
    auto status = message.find("status");
    // 3.0 is refused as a float, and so is 18446744073709551616, which the parser stores as one
    // because it exceeds 64 bits. Negative integers pass.
    if (status == message.end() || !status->is_number_integer()) {
      why = "status must be an integer";
      return ChatRead::BadFields;
    }
    // Past the signed range the hub refuses it as any other status out of range.
    request.status = status->is_number_unsigned() && status->get<std::uint64_t>() > INT64_MAX
                         ? INT64_MAX
                         : status->get<std::int64_t>();
  }
  // Unknown types also end here as Ok, with only op and document filled.
  return ChatRead::Ok;
}

}  // namespace quorvana::server::net
