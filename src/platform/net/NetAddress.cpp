// The parts of an address that need no URL parser, shared by the native and the web builds
// (each reads addresses with its own parser: libcurl's, the browser's).
#include "platform/net/NetLoop.h"

namespace quorvana {

std::string NetAddress::authority() const {
  const bool literal = host.find(':') != std::string::npos;
  return (literal ? "[" + host + "]" : host) + ":" + port;
}

std::string webSocketUrl(const std::string& serverUrl, const std::string& path) {
  NetAddress a;
  if (!parseAddress(serverUrl, a)) return {};
  return (a.scheme == "https" ? "wss://" : "ws://") + a.authority() + path;
}

}  // namespace quorvana
