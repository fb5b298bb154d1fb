/*
 * Takes the url apart from the outside in: scheme, credentials, database, port, and what is left
 * is the host. The parts gather in a local address, so the caller's stays untouched on failure,
 * and parts left out keep their defaults.
 */
#include "server/redis/RedisUrl.h"

#include <charconv>

namespace quorvana::server::redis {

namespace {

bool readNumber(const std::string& text, int low, int high, int& out) {
  if (text.empty()) return false;
  int value = 0;
  // from_chars stops at the first character that is not a digit, so the end check is what refuses
  // "63x9"; a number too large for int shows up in ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

bool parseRedisUrl(const std::string& url, RedisAddress& address, std::string& error) {
  constexpr std::string_view kScheme = "redis://";
  if (!url.starts_with(kScheme)) {
    error = "expected redis://[:PASSWORD@]HOST[:PORT][/DB]";
    return false;
  }
  std::string rest = url.substr(kScheme.size());
  RedisAddress parsed;
  if (const auto at = rest.rfind('@'); at != std::string::npos) {
    std::string user = rest.substr(0, at);
    rest = rest.substr(at + 1);
    const auto colon = user.find(':');
    parsed.password = colon == std::string::npos ? user : user.substr(colon + 1);
  }
  if (const auto slash = rest.find('/'); slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty() && !readNumber(db, 0, 15, parsed.database)) {
      error = "the database after the / must be 0 to 15";
      return false;
    }
  }
  if (const auto colon = rest.rfind(':'); colon != std::string::npos && rest.find(']') == std::string::npos) {
    if (!readNumber(rest.substr(colon + 1), 1, 65535, parsed.port)) {
      error = "the port must be 1 to 65535";
      return false;
    }
    rest = rest.substr(0, colon);
  }
  if (rest.empty() || rest.size() > 253) {
    error = "the url names no host";
    return false;
  }
  for (char c : rest) {
    // Bytes above 127 are refused whether char is signed (negative, so below the blank) or
    // unsigned (above the tilde).
    if (c <= ' ' || c > '~') {
      error = "the host holds a blank or a character that is not printable";
      return false;
    }
  }
  parsed.host = rest;
  address = std::move(parsed);
  return true;
}

}  // namespace quorvana::server::redis
