#pragma once
// Reading match event texts: fields joined by ";", numbers as plain decimal integers. Texts
// come from other devices, so every reader here is strict: a field that is not a whole
// decimal number in range, or a text with too few fields, gives nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

// The fields of `text`, split at every ";".
std::vector<std::string> splitEventText(std::string_view text);

// A decimal integer (optional leading "-", digits only, within 32 bits), or nothing.
std::optional<int> parseEventInt(std::string_view field);

// The first `count` fields of `text` as integers; nothing when there are fewer fields or one
// of them is not a number.
std::optional<std::vector<int>> parseEventInts(std::string_view text, std::size_t count);

}  // namespace quorvana
