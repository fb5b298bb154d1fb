/*
 * Decides which form texts the wallet takes, turns digits into ids and amounts, and makes the
 * random claim codes and player ids. The functions keep no state and report a refusal as nullopt
 * or false. Both number parsers rest on allDigits, so a sign, a decimal point or an empty text is
 * refused before any arithmetic.
 */
#include "server/wallet/WalletRules.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>

#include "server/backend/InputRules.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, at most 18 of them (so the number fits int64 without overflow checks).
std::optional<std::int64_t> smallNumber(std::string_view text) {
  // The largest accepted value is 999,999,999,999,999,999, below the int64 limit of about 9.22 *
  // 10^18; leading zeros count towards the 18.
  if (!allDigits(text) || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<std::int64_t> parseId(std::string_view text) {
  // Any id of 63 bits (up to 19 digits); a larger number is no id.
  std::int64_t id = 0;
  // The digit check matters because from_chars would accept a leading minus for a signed type.
  if (!allDigits(text) || text.size() > 19) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Nineteen digits can still overflow: 9223372036854775807 passes, while 9223372036854775808 sets
  // ec and is refused. "007" reads as 7, "0" as no id.
  if (ec != std::errc() || end != text.data() + text.size() || id == 0) return std::nullopt;
  return id;
}

std::optional<std::int64_t> parseAmount(std::string_view text, bool allowZero, bool groupedText) {
  std::string digits;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A blank only between two digits ("250 000").
    if (groupedText && text[i] == ' ' && i > 0 && i + 1 < text.size() && text[i - 1] != ' ') continue;
    digits += text[i];
  }
  // Blanks that were not skipped are still in `digits` and fail here: "250 000" gives 250000, but
  // "250  000" and "250 " are refused.
  auto amount = smallNumber(digits);
  if (!amount || *amount > kMaxBalance || (*amount == 0 && !allowZero)) return std::nullopt;
  return amount;
}

bool isListSafeName(std::string_view text) {
  return !text.empty() && text.size() <= kMaxNameBytes && isPrintableText(text) &&
         text.find_first_of(",\"") == std::string_view::npos;
}

bool isMobileNumber(std::string_view text) { return isListSafeName(text) && utf8Length(text) >= kMinMobileCharacters; }

bool isFieldText(std::string_view text) { return text.size() <= kMaxFieldBytes && isPrintableText(text); }

bool isRequestId(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  for (const char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                    c == '.';
    if (!ok) return false;
  }
  return true;
}

bool isMatchReference(std::string_view text) {
  if (text.empty() || text.size() > 128) return false;
  // The bound is <= so that a trailing slash gets one more round: for "a/" start becomes 2, the
  // part is empty and the text is refused. For "a/b" start ends at 4, past the size of 3.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t slash = std::min(text.find('/', start), text.size());
    if (!isRequestId(text.substr(start, slash - start))) return false;  // no empty part either
    start = slash + 1;
  }
  return true;
}

std::string newClaimCode() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  // Two hex digits for each of the 16 bytes plus the terminating zero that sodium_bin2hex writes,
  // 33 in all.
  char hex[2 * sizeof bytes + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

bool isClaimCode(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::int64_t randomPlayerId() {
  std::uint64_t bits = 0;
  do {
    randombytes_buf(&bits, sizeof bits);
    // Clears the sign bit, so the cast below cannot give a negative id; the loop draws again on 0,
    // which parseId refuses.
    bits &= 0x7fff'ffff'ffff'ffffULL;
  } while (bits == 0);
  return static_cast<std::int64_t>(bits);
}

}  // namespace quorvana::server::wallet
