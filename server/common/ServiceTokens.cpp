/*
 * Issues and checks signed tokens that expire, and loads or creates the key they are signed with.
 * The payload is only encoded, so whoever holds a token can read it; the HMAC-SHA256 over it shows
 * whether it was changed. issue() joins the fields and signs them, claims() checks the MAC before
 * it splits them again, and verify() is claims() reduced to the account id. A token verifies only
 * under the key that signed it, which is why the key is kept in a file.
 */
#include "server/common/ServiceTokens.h"

#include <sodium.h>

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvana::server {
namespace {

// Token layout: base64url(audience "\n" accountId "\n" expiryUnixSeconds "\n" generation) "."
// base64url(mac).
constexpr int kB64 = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr std::size_t kMaxTokenBytes = 1024;

std::string toBase64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kB64), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), kB64);
  // The encoded length counts the terminating NUL, which is cut off here.
  out.resize(std::strlen(out.c_str()));
  return out;
}

std::optional<std::string> fromBase64(std::string_view text) {
  std::string out(text.size(), '\0');
  std::size_t length = 0;
  // Decoding 4 characters gives 3 bytes, so a buffer of the text's size is enough. With no ignore
  // list and no end pointer, a character outside the alphabet fails the call.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr,
                        &length, nullptr, kB64) != 0) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ServiceTokens::ServiceTokens(std::string key) : key_(std::move(key)) {
  // Returns 1 when the library is already initialised, so only a negative result is a failure and
  // repeated calls are fine.
  if (sodium_init() < 0) {
    assert(!"libsodium failed to initialise: is the process out of entropy sources?");
  }
  assert(!key_.empty() && "ServiceTokens needs a key: load one with loadOrCreateKey()");
}

std::string ServiceTokens::sign(std::string_view payload) const {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state state;
  // The multi-part calls take a key of any length, which a key file written by hand may need; the
  // one-shot function expects exactly 32 bytes.
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(payload.data()), payload.size());
  crypto_auth_hmacsha256_final(&state, mac);
  return std::string(reinterpret_cast<const char*>(mac), sizeof mac);
}

std::string ServiceTokens::issue(std::string_view audience, std::string_view accountId, std::chrono::seconds ttl,
                                 std::int64_t generation) const {
  // A newline inside a field would shift the fields after it when claims() splits the payload.
  assert(audience.find('\n') == std::string_view::npos && accountId.find('\n') == std::string_view::npos &&
         "token fields may not contain a newline");
  std::string payload;
  // Audience game, account a1, a ttl of 60 s at time 1000 and generation 3 give the fields game,
  // a1, 1060 and 3.
  payload.append(audience).append("\n").append(accountId).append("\n").append(std::to_string(nowUnix() + ttl.count()));
  payload.append("\n").append(std::to_string(generation));
  return toBase64(payload) + "." + toBase64(sign(payload));
}

namespace {

// The whole text as a decimal number.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses "12x", a leading blank or plus sign, and numbers beyond 64 bits; a minus sign is
  // accepted.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> ServiceTokens::verify(std::string_view audience, std::string_view token) const {
  auto found = claims(audience, token);
  if (!found) return std::nullopt;
  return std::move(found->accountId);
}

std::optional<TokenClaims> ServiceTokens::claims(std::string_view audience, std::string_view token) const {
  if (token.empty() || token.size() > kMaxTokenBytes) return std::nullopt;
  // The base64url alphabet has no dot, so the first one is the separator, and a second one makes
  // the MAC fail to decode.
  const auto dot = token.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto payload = fromBase64(token.substr(0, dot));
  const auto mac = fromBase64(token.substr(dot + 1));
  // The length must be settled here, since the comparison below reads 32 bytes from both sides.
  if (!payload || !mac || mac->size() != crypto_auth_hmacsha256_BYTES) return std::nullopt;
  const std::string expected = sign(*payload);
  // Takes the same time wherever the bytes differ, so timing does not tell how much of a guessed
  // MAC was right.
  if (crypto_verify_32(reinterpret_cast<const unsigned char*>(mac->data()),
                       reinterpret_cast<const unsigned char*>(expected.data())) != 0) {
    return std::nullopt;
  }
  // Authentic from here on; only the fields remain to be checked.
  const std::string_view text = *payload;
  const auto first = text.find('\n');
  // A miss is carried on as npos, so the single test of the third position covers payloads with
  // too few newlines.
  const auto second = first == std::string_view::npos ? first : text.find('\n', first + 1);
  const auto third = second == std::string_view::npos ? second : text.find('\n', second + 1);
  if (third == std::string_view::npos) return std::nullopt;
  // Keeps a token issued for one audience from being accepted for another under the same key.
  if (text.substr(0, first) != audience) return std::nullopt;
  const auto expiry = wholeNumber(text.substr(second + 1, third - second - 1));
  const auto generation = wholeNumber(text.substr(third + 1));
  // The expiry second itself is too late: with expiry 1060 the token passes at 1059 and fails at
  // 1060.
  if (!expiry || !generation || nowUnix() >= *expiry) return std::nullopt;
  // The generation is handed back without being compared; that is left to the caller, and verify()
  // drops it.
  return TokenClaims{std::string(text.substr(first + 1, second - first - 1)), *generation};
}

// Returns the key bytes, or an empty string with `error` set.
std::string ServiceTokens::loadOrCreateKey(const std::filesystem::path& dataDir, std::string& error) {
  if (sodium_init() < 0) {
    error = "libsodium failed to initialise";
    return {};
  }
  const std::filesystem::path file = dataDir / "token.key";
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // O_EXCL lets only one of several starting processes create the file; the others get EEXIST
    // and read it instead.
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      unsigned char key[32];
      randombytes_buf(key, sizeof key);
      // Synced before use, so that a crash does not lose a key that has already signed tokens.
      // After a failure the file is removed, or the next start would find a partial key.
      const bool written = ::write(fd, key, sizeof key) == static_cast<ssize_t>(sizeof key) && ::fsync(fd) == 0;
      ::close(fd);
      if (!written) {
        ::unlink(file.c_str());
        error = "cannot write the token key file " + file.string();
        return {};
      }
      std::string result(reinterpret_cast<const char*>(key), sizeof key);
      sodium_memzero(key, sizeof key);
      return result;
    }
    if (errno == EEXIST) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);  // another process created it
  }
  if (fd < 0) {
    error = "cannot open the token key file " + file.string() + ": " + std::strerror(errno);
    return {};
  }
  struct stat info {};
  // Any group or other permission bit refuses the file: 0600 passes, 0640 does not. Checking the
  // open descriptor ensures that the file tested is the one read.
  if (::fstat(fd, &info) != 0 || (info.st_mode & 077) != 0) {
    ::close(fd);
    error = "the token key file " + file.string() + " may be read by others; make it owner-only (chmod 600)";
    return {};
  }
  std::string key(4096, '\0');
  const ssize_t got = ::read(fd, key.data(), key.size());
  ::close(fd);
  // Also catches a failed read, which returns -1. Of a longer file only the first 4096 bytes can
  // become the key.
  if (got < 16) {
    error = "the token key file " + file.string() + " holds fewer than 16 bytes";
    return {};
  }
  key.resize(static_cast<std::size_t>(got));
  return key;
}

}  // namespace quorvana::server
