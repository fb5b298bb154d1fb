#include "server/store/DbUrl.h"

#include "server/common/PercentDecoding.h"

#include <string_view>
#include <vector>

namespace quorvana::server {
namespace {

constexpr std::string_view kMask = "***";

// [begin, end) of the password in the user-info part ("scheme://user:PASSWORD@..."), if any.
bool userInfoPassword(const std::string& url, std::size_t& begin, std::size_t& end) {
  const auto scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::size_t authority = scheme + 3;
  // The user info ends at an '@'. A password the operator did not percent-encode may itself hold
  // '@', '/' or '?', so take the last '@' of the whole url: masking too much is harmless, too
  // little is not.
  const auto at = url.rfind('@');
  if (at == std::string::npos || at < authority) return false;
  const auto colon = url.find(':', authority);
  if (colon == std::string::npos || colon > at) return false;
  begin = colon + 1;
  end = at;
  return true;
}

// Calls `each(begin, end)` for the value of every "password=" parameter of the query.
template <typename Each>
void queryPasswords(const std::string& url, Each each) {
  const auto query = url.find('?');
  if (query == std::string::npos) return;
  std::size_t at = query + 1;
  while (at < url.size()) {
    auto next = url.find('&', at);
    if (next == std::string::npos) next = url.size();
    constexpr std::string_view kName = "password=";
    if (std::string_view(url).substr(at, kName.size()) == kName) each(at + kName.size(), next);
    at = next + 1;
  }
}

void replaceAll(std::string& text, const std::string& secret) {
  if (secret.empty()) return;
  for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size())) {
    text.replace(at, secret.size(), kMask);
  }
}

}  // namespace

std::string maskedDbUrl(const std::string& url) {
  std::string out = url;
  // Query values first (from the back), then the user info, so earlier offsets stay valid.
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  queryPasswords(url, [&](std::size_t begin, std::size_t end) { spans.emplace_back(begin, end); });
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) out.replace(it->first, it->second - it->first, kMask);
  std::size_t begin = 0, end = 0;
  if (userInfoPassword(out, begin, end)) out.replace(begin, end - begin, kMask);
  return out;
}

std::string dbUrlPassword(const std::string& url) {
  std::size_t begin = 0, end = 0;
  if (userInfoPassword(url, begin, end)) return percentDecoded(std::string_view(url).substr(begin, end - begin));
  std::string found;
  queryPasswords(url, [&](std::size_t b, std::size_t e) { found = percentDecoded(std::string_view(url).substr(b, e - b)); });
  return found;
}

std::string withoutDbPassword(std::string message, const std::string& url) {
  std::size_t begin = 0, end = 0;
  if (userInfoPassword(url, begin, end)) {
    const std::string raw = url.substr(begin, end - begin);
    replaceAll(message, raw);
    replaceAll(message, percentDecoded(raw));
  }
  queryPasswords(url, [&](std::size_t b, std::size_t e) {
    const std::string raw = url.substr(b, e - b);
    replaceAll(message, raw);
    replaceAll(message, percentDecoded(raw));
  });
  return message;
}

}  // namespace quorvana::server
