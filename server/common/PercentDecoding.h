#pragma once

#include <string>
#include <string_view>

namespace quorvana::server {

// `text` with its %XX escapes decoded; a malformed escape is kept as written. With
// `plusIsBlank` (form and query values) a '+' reads as a blank; elsewhere in a URL it stays.
std::string percentDecoded(std::string_view text, bool plusIsBlank = false);

}  // namespace quorvana::server
