#pragma once
// One wallet call: the form goes out, and when the reply comes (at a later frame) the outcome
// is classified, logged with the lines the service's operators and tests look for, and handed
// to the caller. A reply whose owning component is gone or inactive by then is not handled.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Handle.h"
#include "platform/services/HttpClient.h"

namespace quorvana {

class Component;
class World;

// How a call logs its outcome.
enum class WalletLog {
  Standard,  // failure: "API Error: " + error; success: "Data sent successfully!", then the body
  Shop,      // failure: "error is " + error; success: "Request sent successfully!", "Received: " + body
  Balance,   // failure as Standard; success logs nothing
  Login,     // as Standard, but the body is logged without its last element (the session, a secret)
};

struct WalletReply {
  bool ok = false;    // the service answered with a status below 400
  std::string body;   // the reply body (also on an HTTP error: the service's refusal text)
  std::string error;  // the client's error text on failure
  // What a screen shows for a failure: the service's refusal text, else the client's error.
  const std::string& failureText() const { return body.empty() ? error : body; }
};

// Posts `fields` to the wallet endpoint `path`, with the wallet session (all but the login and
// the registration) and a request id (money calls, unless `fields` has one). `handle` may be
// empty (the reply is only logged).
void postWalletForm(World& world, Ref<Component> owner, std::string_view path, FormFields fields, WalletLog log,
                    std::function<void(const WalletReply&)> handle);

// A fresh request id for a money call ("r" and 24 hexadecimal digits).
std::string newWalletRequestId();

// The login reply as it may be logged: for a reply of six elements the body without the last
// one; for any other shape only the element count, since no one can tell which part is secret.
std::string loginReplyForLog(std::string_view body);

}  // namespace quorvana
