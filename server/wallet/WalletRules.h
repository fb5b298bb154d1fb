#pragma once
// What the reference wallet accepts from a form, checked before anything reaches the store.
// The registration rules are the game account's own (an e-mail address, a password of six
// characters or more, a user name) plus what the reply lists need: no comma or double quote in
// anything a list reply carries back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvana::server::wallet {

constexpr std::size_t kMaxNameBytes = 100;
constexpr std::size_t kMaxFieldBytes = 200;
constexpr std::size_t kMinMobileCharacters = 10;

// A player or request id: digits only, 1 or more, within int64; 0 is no id.
std::optional<std::int64_t> parseId(std::string_view text);
// A sum of money: digits only (blanks between digit groups allowed when `groupedText`), within
// the balance limit; `allowZero` for stakes and prizes.
std::optional<std::int64_t> parseAmount(std::string_view text, bool allowZero, bool groupedText = false);
// A user name or mobile number a list reply can carry: printable, no ',' or '"', 1 to
// kMaxNameBytes bytes (a mobile number at least kMinMobileCharacters characters).
bool isListSafeName(std::string_view text);
bool isMobileNumber(std::string_view text);
// Any other text field: printable, at most kMaxFieldBytes bytes.
bool isFieldText(std::string_view text);
// A request id of a money call: 1 to 64 letters, digits, '_', '-' or '.'.
bool isRequestId(std::string_view text);
// A match as the game's server reports it: NODE/ID, 1 to 128 of the request id's characters and '/'.
bool isMatchReference(std::string_view text);
// A prize's claim code: 128 random bits as 32 lowercase hex digits, so nobody guesses one.
std::string newClaimCode();
bool isClaimCode(std::string_view text);
// A new player id: 63 random bits, never 0, so one id tells nothing about another.
std::int64_t randomPlayerId();

}  // namespace quorvana::server::wallet
