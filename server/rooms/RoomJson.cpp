/*
 * Tests a value for integer, then text, so one holding neither becomes null; property maps convert
 * entry by entry.
 */
#include "server/rooms/RoomJson.h"

namespace quorvana::server::rooms {

nlohmann::json valueJson(const Value& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

nlohmann::json propertiesJson(const Properties& properties) {
  // Starts as an object so that empty properties give {} instead of null.
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : properties) object[key] = valueJson(value);
  return object;
}

}  // namespace quorvana::server::rooms
