#pragma once
// The JSON form of the chat service's requests (documented in docs/protocol.md, "Chat"): one
// line read into what the chat logic takes, every field's type checked where it enters.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvana::server::net {

struct ChatRequest {
  std::string op;                  // the line's type
  nlohmann::json document;         // the whole line (an auth reads its own fields)
  std::vector<std::string> names;  // subscribe, unsubscribe: channels; addFriends, removeFriends: users
  std::string to;                  // publish: the channel; privateMessage: the target
  std::string text;                // publish, privateMessage: the message
  std::int64_t status = 0;         // setStatus (its range is the hub's to check)
};

enum class ChatRead {
  Ok,           // a request (of a type the hub may still not know)
  NotARequest,  // not one JSON object with a text field type: nothing of it is known
  BadFields,    // a known type whose fields are missing or mistyped: `op` is known
};

// Reads one line of a chat client into `request`; anything but Ok says why in `why`. The
// fields of a type are only read once `authenticated` (before, every line is taken for an auth).
ChatRead readChatRequest(std::string_view line, bool authenticated, ChatRequest& request, std::string& why);

}  // namespace quorvana::server::net
