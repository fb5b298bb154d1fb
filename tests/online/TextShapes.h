#pragma once
// Checks of text shapes for the online tests (std::regex is avoided: it is slow to build and
// its headers warn under the sanitizers).
#include <string>

namespace quorvana::testing {

// A GUID text: 8-4-4-4-12 lower-case hexadecimal digits.
inline bool isGuidText(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// `prefix` followed by exactly `digits` digits from '0' to `highest`.
inline bool isNameWithDigits(const std::string& text, const std::string& prefix, std::size_t digits, char highest) {
  if (text.size() != prefix.size() + digits || text.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < text.size(); ++i)
    if (text[i] < '0' || text[i] > highest) return false;
  return true;
}

}  // namespace quorvana::testing
