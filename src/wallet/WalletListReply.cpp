/*
 * Takes the service's replies apart into plain strings and strict whole numbers.
 */
#include "wallet/WalletListReply.h"

#include <charconv>

namespace quorvana {

std::vector<std::string> readListReply(std::string_view body) {
  while (!body.empty() && (body.front() == '[' || body.front() == ']')) body.remove_prefix(1);
  while (!body.empty() && (body.back() == '[' || body.back() == ']')) body.remove_suffix(1);
  std::vector<std::string> elements;
  // An element is added before the end test, so the result is never empty: "" and "[]" both give
  // one empty element, and a trailing comma adds an empty last one.
  for (;;) {
    const auto comma = body.find(',');
    std::string_view element = body.substr(0, comma);
    while (!element.empty() && element.front() == '"') element.remove_prefix(1);
    while (!element.empty() && element.back() == '"') element.remove_suffix(1);
    elements.emplace_back(element);
    if (comma == std::string_view::npos) break;
    body.remove_prefix(comma + 1);
  }
  return elements;
}

std::optional<int> parseWholeNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12a" parses 12 but leaves last
  // short of end; a value beyond int sets error instead.
  if (error != std::errc() || last != end) return std::nullopt;
  return value;
}

}  // namespace quorvana
