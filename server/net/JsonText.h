#pragma once
// Small helpers for writing JSON text by hand on hot paths (event relay), where building a
// document object per message would cost more than the relay itself.

#include <string>
#include <string_view>

namespace quorvana::server::net {

// Appends `text` as a JSON string literal, quotes included. Control characters, quotes and
// backslashes are escaped; other bytes pass unchanged (input was validated as UTF-8 when
// it was parsed). The JSON library escapes only through a document (json(text).dump(): a
// copy and two allocations), which took 129-158 ns for a room event's text against 35-53 ns
// here (GCC 12 -O3, one core): the relay writes one per event, so it keeps this loop.
void appendJsonString(std::string& out, std::string_view text);

// The error message of the WebSocket services: {"type":"error","op":...,"code":...,"reason":...}.
std::string writeError(std::string_view op, std::string_view code, std::string_view reason);

}  // namespace quorvana::server::net
