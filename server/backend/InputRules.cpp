/*
 * Checks text byte by byte with fixed ASCII ranges, so the results do not depend on a locale. Only
 * normalizeEmail changes its input, giving one spelling for addresses that differ in ASCII case;
 * the others count or answer yes or no.
 */
#include "server/backend/InputRules.h"

#include <algorithm>

namespace quorvana::server {

std::optional<std::string> normalizeEmail(std::string_view text) {
  if (text.empty() || text.size() > kMaxEmailBytes) return std::nullopt;
  const auto at = text.find('@');
  if (at == 0 || at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return std::nullopt;
  const std::string_view domain = text.substr(at + 1);
  // The shortest domain that passes is like "b.c"; "b", ".bc" and "b..c" fail.
  if (domain.size() < 3 || domain.find('.') == std::string_view::npos || domain.front() == '.' ||
      domain.back() == '.' || domain.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so non-ASCII letters are kept, unlowered.
    if (u <= 0x20 || u == 0x7F || c == '<' || c == '>' || c == ',' || c == ';') return std::nullopt;
    out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return out;
}

std::size_t utf8Length(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Skips UTF-8 continuation bytes (binary 10xxxxxx): "é" is C3 A9, and only C3 counts.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

bool isPrintableText(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

bool isDataKey(std::string_view key) {
  return !key.empty() && key.size() <= kMaxDataKeyBytes && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

}  // namespace quorvana::server
