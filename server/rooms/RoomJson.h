#pragma once
// Room values and properties as JSON, the one form the wire and the shared lobby both write:
// none is null, integers are numbers, texts are strings.

#include <nlohmann/json.hpp>

#include "server/rooms/RoomTypes.h"

namespace quorvana::server::rooms {

nlohmann::json valueJson(const Value& value);
nlohmann::json propertiesJson(const Properties& properties);

}  // namespace quorvana::server::rooms
