/*
 * Cuts a URL query at each '&' and then at the first '=' of the pair, decoding each half only
 * after the cuts, so an escaped %26 or %3D stays inside its name or value.
 */
#include "server/social/QueryString.h"

#include "server/common/PercentDecoding.h"

namespace quorvana::server {

std::map<std::string, std::string> parseQuery(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    pairs.emplace(percentDecoded(pair.substr(0, eq), true),
                  eq == std::string_view::npos ? "" : percentDecoded(pair.substr(eq + 1), true));
  }
  return pairs;
}

}  // namespace quorvana::server
