#pragma once
// What the backend accepts as e-mail addresses, passwords, display names, custom ids and
// user-data keys. Each check is applied where the text enters, before it reaches the store.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvana::server {

constexpr std::size_t kMaxEmailBytes = 254;
constexpr std::size_t kMinPasswordCharacters = 6;
constexpr std::size_t kMaxPasswordBytes = 1024;
constexpr std::size_t kMaxCustomIdBytes = 128;
constexpr std::size_t kMaxDisplayNameBytes = 100;
constexpr std::size_t kMaxDataKeyBytes = 64;
constexpr std::size_t kMaxDataValueBytes = 8192;

// The address with ASCII letters lowered, or nullopt unless it is one local part, "@" and a
// dotted domain, without blanks, control characters or angle brackets.
std::optional<std::string> normalizeEmail(std::string_view text);
// Characters, not bytes: a password of six accented letters is six characters long.
std::size_t utf8Length(std::string_view text);
// Free of control characters (which would break logs and mail headers).
bool isPrintableText(std::string_view text);
// Letters, digits, '_', '-' and '.'; 1 to kMaxDataKeyBytes long.
bool isDataKey(std::string_view key);

}  // namespace quorvana::server
