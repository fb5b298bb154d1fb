/*
 * Turns an event text into integers in stages: the text is cut into fields, each requested field
 * is converted strictly, and the first failure ends the whole read.
 */
#include "match/MatchEventText.h"

#include <charconv>

namespace quorvana {

std::vector<std::string> splitEventText(std::string_view text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      // The last field has no separator after it, so "1;" gives "1" and an empty field, and an
      // empty text gives one empty field.
      fields.emplace_back(text.substr(start));
      return fields;
    }
    fields.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::optional<int> parseEventInt(std::string_view field) {
  if (field.empty()) return std::nullopt;
  int value = 0;
  const char* begin = field.data();
  const char* end = field.data() + field.size();
  auto [ptr, error] = std::from_chars(begin, end, value);  // out of range is an error too
  // For "12a" the conversion stops after 12 without an error; only the ptr check rejects it.
  if (error != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<std::vector<int>> readEventInts(std::string_view text, std::size_t count, std::string& why) {
  const auto fields = splitEventText(text);
  std::vector<int> values;
  values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Checked per field, so with count 3 "x;1" reports field 1, not the shortage.
    if (i >= fields.size()) {
      why = "too few fields";
      return std::nullopt;
    }
    const auto value = parseEventInt(fields[i]);
    if (!value) {
      why = "field " + std::to_string(i + 1) + " is not a number";
      return std::nullopt;
    }
    values.push_back(*value);
  }
  return values;
}

}  // namespace quorvana
