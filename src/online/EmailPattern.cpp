/*
 * Checks an e-mail address with a hand-written matcher over decoded characters. The text is
 * decoded once, the part before the at sign is matched as quoted or plain, and the rest goes to
 * the domain check, which takes either a bracketed numeric address or dot-separated labels.
 * Malformed UTF-8 is kept as marked characters that the later checks refuse, so decoding itself
 * never fails.
 */
#include "online/EmailPattern.h"

#include <cstdint>
#include <vector>

namespace quorvana {
namespace {

// One decoded character of the text; `ok` is false for a malformed UTF-8 sequence.
struct CodePoint {
  std::uint32_t value = 0;
  bool ok = true;
};

std::vector<CodePoint> decode(std::string_view text) {
  std::vector<CodePoint> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow: 0xC3 shifted right by 5 is 6, so one follows. A
    // stray continuation byte gives -1.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    // A bad lead byte, or a sequence cut off by the end of the text, becomes one marked character,
    // and decoding resumes at the next byte.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) {
      out.push_back({lead, false});
      ++i;
      continue;
    }
    // The mask drops the length bits of the lead byte. For C3 A9 it leaves 3, and (3 << 6) | 0x29
    // gives 0xE9.
    std::uint32_t value = extra == 0 ? lead : lead & (0x3Fu >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) ok = false;
      value = (value << 6) | (next & 0x3F);
    }
    out.push_back({value, ok});
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

bool digitOrLower(std::uint32_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Letters of other scripts: everything outside ASCII except the Latin-1 symbols, general
// punctuation and symbol blocks, CJK punctuation, full-width punctuation and specials.
bool otherScriptLetter(std::uint32_t c) {
  if (c < 0x80) return false;
  // In this range only the two ordinal indicators and the micro sign count as letters.
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x2BFF) return false;
  if (c >= 0x3000 && c <= 0x303F) return false;
  if (c >= 0xFF00 && c <= 0xFF0F) return false;
  if (c >= 0xFFF0 && c <= 0xFFFF) return false;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c <= 0x10FFFF;
}

bool wordChar(const CodePoint& c) {
  if (!c.ok) return false;
  const std::uint32_t v = c.value;
  return (v >= '0' && v <= '9') || (v >= 'a' && v <= 'z') || (v >= 'A' && v <= 'Z') || v == '_' || otherScriptLetter(v);
}

bool localSymbol(std::uint32_t c) {
  for (char s : std::string_view("-!#$%&'*+/=?^`{}|~"))
    if (c == static_cast<unsigned char>(s)) return true;
  return false;
}

using Text = std::vector<CodePoint>;

// An index past the end gives false, so callers may look one character ahead without checking the
// length.
bool isChar(const Text& t, std::size_t i, char c) { return i < t.size() && t[i].ok && t[i].value == static_cast<unsigned char>(c); }

// [d{1,3}.d{1,3}.d{1,3}.d{1,3}] from `from` to the end.
bool addressLiteral(const Text& t, std::size_t from) {
  if (!isChar(t, from, '[') || !isChar(t, t.size() - 1, ']')) return false;
  int groups = 0;
  std::size_t i = from + 1;
  const std::size_t end = t.size() - 1;
  while (true) {
    std::size_t digits = 0;
    while (i < end && t[i].value >= '0' && t[i].value <= '9') ++i, ++digits;
    if (digits < 1 || digits > 3) return false;
    ++groups;
    if (i == end) return groups == 4;
    if (groups == 4 || !isChar(t, i, '.')) return false;
    ++i;
  }
}

bool domainLabels(const Text& t, std::size_t from) {
  std::vector<std::pair<std::size_t, std::size_t>> labels;  // [begin, end)
  std::size_t begin = from;
  for (std::size_t i = from; i <= t.size(); ++i) {
    // The end of the text closes the last label just as a dot would. Two dots in a row, or a dot
    // at the end, produce an empty label, which the checks below reject.
    if (i == t.size() || isChar(t, i, '.')) {
      labels.emplace_back(begin, i);
      begin = i + 1;
    }
  }
  if (labels.size() < 2) return false;
  for (std::size_t k = 0; k + 1 < labels.size(); ++k) {
    const auto [b, e] = labels[k];
    // Labels before the last must start with a digit or a lower-case letter; after that, hyphens
    // and word characters, capitals included, are allowed.
    if (b == e || !t[b].ok || !digitOrLower(t[b].value)) return false;
    for (std::size_t i = b + 1; i < e; ++i)
      if (!(isChar(t, i, '-') || wordChar(t[i]))) return false;
  }
  const auto [b, e] = labels.back();
  const std::size_t length = e - b;
  if (length < 2 || length > 24) return false;
  for (std::size_t i = b; i < e; ++i) {
    // A hyphen may stand inside the last label but not at either end, and capitals are refused
    // throughout it.
    const bool edge = i == b || i + 1 == e;
    if (!t[i].ok) return false;
    if (!(digitOrLower(t[i].value) || (!edge && t[i].value == '-'))) return false;
  }
  return true;
}

bool domain(const Text& t, std::size_t from) {
  if (from >= t.size()) return false;
  return isChar(t, from, '[') ? addressLiteral(t, from) : domainLabels(t, from);
}

}  // namespace

bool isValidEmailAddress(std::string_view text) {
  const Text t = decode(text);
  if (t.empty()) return false;
  if (isChar(t, 0, '"')) {
    // A closing quote not preceded by a backslash, right before the at sign, with at least one
    // character inside; any such split whose domain matches will do.
    for (std::size_t q = 2; q + 1 < t.size(); ++q) {
      if (!isChar(t, q, '"') || !isChar(t, q + 1, '@') || isChar(t, q - 1, '\\')) continue;
      bool inside = true;
      for (std::size_t i = 1; i < q; ++i)
        if (!t[i].ok || t[i].value == '\n') inside = false;
      if (inside && domain(t, q + 2)) return true;
    }
    return false;
  }
  if (!t[0].ok || !digitOrLower(t[0].value)) return false;
  std::size_t i = 1;
  for (; i < t.size() && !isChar(t, i, '@'); ++i) {
    if (isChar(t, i, '.')) {
      // Two dots in a row are refused here; a single dot right before the at sign is caught after
      // the loop.
      if (isChar(t, i + 1, '.')) return false;
      continue;
    }
    if (!(t[i].ok && (localSymbol(t[i].value) || wordChar(t[i])))) return false;
  }
  if (i >= t.size() || !digitOrLower(t[i - 1].value)) return false;
  return domain(t, i + 1);
}

}  // namespace quorvana
