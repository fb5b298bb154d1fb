#pragma once

#include <string_view>

namespace quorvana::server {

// One line "backend: TEXT" to the server's log (standard error), whole even when threads log at
// once. Callers never pass passwords, tokens, keys or database urls.
void backendLog(std::string_view text);

}  // namespace quorvana::server
