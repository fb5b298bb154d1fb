/*
 * Cuts a text at its semicolons and turns the leading fields into integers. The first field that
 * fails ends the reading, so a caller gets the complete list or nothing.
 */
#include "match/MatchEventText.h"

#include <charconv>

namespace quorvana {

std::vector<std::string> splitEventText(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) {
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<int> parseEventInt(std::string_view field) {
  // Eleven characters fit the longest 32-bit value, -2147483648.
  if (field.empty() || field.size() > 11) return std::nullopt;
  int value = 0;
  const char* begin = field.data();
  const char* end = field.data() + field.size();
  auto [ptr, error] = std::from_chars(begin, end, value);
  // from_chars stops quietly at the first character it cannot use: "12a" yields 12 without an
  // error, and only the ptr check rejects it.
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> parseEventInts(std::string_view text, std::size_t count) {
  const auto fields = splitEventText(text);
  if (fields.size() < count) return std::nullopt;
  std::vector<int> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto value = parseEventInt(fields[i]);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

}  // namespace quorvana
