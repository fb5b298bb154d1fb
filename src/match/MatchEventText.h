#pragma once
// Reading match event texts: fields joined by ";", numbers as plain decimal integers; every
// ";"-separated text the game receives is split here. Texts come from other devices, so every
// reader here is strict: a field that is not a whole decimal number in range, or a text with
// too few fields, gives nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

// The fields of `text`, split at every `separator` (";" between fields; a field may hold a
// list of its own, split at ","). Empty fields are kept, so "1;;2" has three.
std::vector<std::string> splitEventText(std::string_view text, char separator = ';');

// A decimal integer (optional leading "-", digits only, within 32 bits), or nothing.
std::optional<int> parseEventInt(std::string_view field);

// The first `count` fields of `text` as integers (fields past them are not read), or nothing
// with the reason in `why`: "too few fields" or "field N is not a number" for the first that
// fails, in order.
std::optional<std::vector<int>> readEventInts(std::string_view text, std::size_t count, std::string& why);

}  // namespace quorvana
