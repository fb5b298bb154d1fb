// The chat service's reading of a client line: every line is a request, a request with bad
// fields or not a request, never a crash, and whether it is a request at all does not depend on
// the connection having authenticated.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/net/ChatWire.h"

using namespace quorvana::server::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  ChatRequest before, after;
  std::string why;
  const ChatRead unauthenticated = readChatRequest(line, false, before, why);
  const ChatRead authenticated = readChatRequest(line, true, after, why);
  if (unauthenticated == ChatRead::BadFields) std::abort();  // fields are read only after auth
  if ((unauthenticated == ChatRead::NotARequest) != (authenticated == ChatRead::NotARequest)) std::abort();
  if (authenticated != ChatRead::NotARequest && after.op != before.op) std::abort();
  if (authenticated != ChatRead::Ok && why.empty()) std::abort();
  return 0;
}
