#pragma once

#include <string_view>

namespace quorvana::server {

// A line of the backend in the server's one log ("event=backend message=TEXT"); the text is
// quoted and escaped there, so it stays one line. Callers never pass passwords, tokens, keys
// or database urls.
void backendLog(std::string_view text);
// The same at level error, for faults of the server ("event=backend_error").
void backendError(std::string_view text);

}  // namespace quorvana::server
