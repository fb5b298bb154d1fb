#pragma once

#include <map>
#include <string>
#include <string_view>

namespace quorvana::server {

// The name=value pairs of a URL query, percent-decoded ('+' reads as a blank). A repeated
// name keeps its first value; malformed escapes are kept as written.
std::map<std::string, std::string> parseQuery(std::string_view query);

}  // namespace quorvana::server
