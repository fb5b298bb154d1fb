#include "server/redis/RedisUrl.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <optional>

namespace quorvana::server::redis {

namespace {

constexpr const char* kForm = "expected redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]";

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of the parsed url (percent-decoded when asked); nullopt when the url has none.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned int flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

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

bool parseRedisUrl(const std::string& text, RedisAddress& address, std::string& error) {
  if (text.starts_with("rediss://")) {
    error = "rediss:// (TLS) is not supported: the Redis client library (hiredis 0.14) has no TLS";
    return false;
  }
  if (!text.starts_with("redis://")) {
    error = kForm;
    return false;
  }
  std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url) {
    error = "out of memory";
    return false;
  }
  // curl's own words for what is wrong ("Port number was not a decimal number between 0 and
  // 65535", "Bad IPv6 address") never quote the url, so no password shows.
  if (const CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME);
      code != CURLUE_OK) {
    error = std::string(kForm) + ": " + curl_url_strerror(code);
    return false;
  }
  if (part(url.get(), CURLUPART_QUERY) || part(url.get(), CURLUPART_FRAGMENT)) {
    error = std::string(kForm) + ", without ?options or #fragment";
    return false;
  }
  RedisAddress parsed;
  auto host = part(url.get(), CURLUPART_HOST, CURLU_URLDECODE).value_or("");
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || host.size() > 253) {
    error = "the url names no host";
    return false;
  }
  parsed.host = host;
  if (const auto port = part(url.get(), CURLUPART_PORT); port && !readNumber(*port, 1, 65535, parsed.port)) {
    error = "the port must be 1 to 65535";
    return false;
  }
  parsed.user = part(url.get(), CURLUPART_USER, CURLU_URLDECODE).value_or("");
  parsed.password = part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE).value_or("");
  if (!parsed.user.empty() && parsed.password.empty()) {
    error = "a Redis user needs its password: redis://USER:PASSWORD@HOST";
    return false;
  }
  const std::string path = part(url.get(), CURLUPART_PATH).value_or("/");
  if (path.size() > 1 && !readNumber(path.substr(1), 0, 15, parsed.database)) {
    error = "the database after the / must be 0 to 15";
    return false;
  }
  address = std::move(parsed);
  return true;
}

std::vector<std::string> authCommand(const RedisAddress& address) {
  if (address.password.empty()) return {};
  if (address.user.empty()) return {"AUTH", address.password};
  return {"AUTH", address.user, address.password};
}

}  // namespace quorvana::server::redis
