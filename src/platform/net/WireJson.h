#pragma once
// Checked readers for the JSON messages of the server's WebSocket services, and the one way
// they are written. Included only by .cpp files of the network clients (it pulls in
// nlohmann/json). Every reader leaves `out` alone and returns false when the field is
// missing or of another kind.
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quorvana::wire {

inline bool readText(const nlohmann::json& object, const char* key, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

inline bool readBool(const nlohmann::json& object, const char* key, bool& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

// An integer that fits an int.
inline bool readInt(const nlohmann::json& object, const char* key, int& out) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  if (it->is_number_unsigned()) {
    if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
  } else if (it->get<std::int64_t>() < std::numeric_limits<int>::min() || it->get<std::int64_t>() > std::numeric_limits<int>::max()) {
    return false;
  }
  out = static_cast<int>(it->get<std::int64_t>());
  return true;
}

// Absent is fine (out stays empty); present must be of the kind.
inline bool readOptionalBool(const nlohmann::json& object, const char* key, std::optional<bool>& out) {
  if (!object.contains(key)) return true;
  bool value = false;
  if (!readBool(object, key, value)) return false;
  out = value;
  return true;
}

inline bool readOptionalInt(const nlohmann::json& object, const char* key, std::optional<int>& out) {
  if (!object.contains(key)) return true;
  int value = 0;
  if (!readInt(object, key, value)) return false;
  out = value;
  return true;
}

// An array of texts.
inline bool readTexts(const nlohmann::json& array, std::vector<std::string>& out) {
  if (!array.is_array()) return false;
  std::vector<std::string> texts;
  for (const auto& entry : array) {
    if (!entry.is_string()) return false;
    texts.push_back(entry.get<std::string>());
  }
  out = std::move(texts);
  return true;
}

// Calls `handle` with each non-empty line of a message (one JSON object a line) while
// `goOn()` holds, so a handler that ends the connection stops the rest.
template <class Handle, class GoOn>
void forEachLine(const std::string& text, Handle&& handle, GoOn&& goOn) {
  std::size_t start = 0;
  while (start < text.size() && goOn()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) handle(text.substr(start, end - start));
    start = end + 1;
  }
}

// Parses one line into a JSON object with a text field "type"; false when it is not one.
inline bool parseMessage(const std::string& line, nlohmann::json& message, std::string& type) {
  message = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  return !message.is_discarded() && message.is_object() && readText(message, "type", type);
}

// One message as one line; bytes that are not UTF-8 become U+FFFD instead of throwing.
inline std::string dump(const nlohmann::json& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvana::wire
