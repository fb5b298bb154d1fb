#pragma once
// The client's one I/O thread. Network clients run their sockets on it; every reply and
// notification they produce is handed to a World with World::post, so game code sees it on
// the main thread at the next frame and never needs a lock.
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace quorvana {

class NetLoop {
 public:
  NetLoop();
  ~NetLoop();  // stops the thread; pending operations are abandoned
  NetLoop(const NetLoop&) = delete;
  NetLoop& operator=(const NetLoop&) = delete;

  boost::asio::io_context& context();
  // Runs `call` on the I/O thread.
  void post(std::function<void()> call);
  // Runs `call` on the I/O thread once `seconds` of wall-clock time have passed (never
  // earlier); abandoned when the loop stops first. Callers that may change their mind check a
  // token of their own inside `call`.
  void postAfter(double seconds, std::function<void()> call);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A parsed "http://host:port/path" or "ws://host:port/path" address (or https://, wss://:
// TLS); the host may be a name,
// an IPv4 address or a bracketed IPv6 literal ("http://[::1]:8470/").
struct NetAddress {
  std::string scheme;
  std::string host;    // as it is resolved: an IPv6 literal without its brackets
  std::string port;    // 80 (443 for https and wss) when the address names none
  std::string target;  // path and query, "/" when empty
  // "host:port" as a Host header and an address carry it ("[::1]:8470").
  std::string authority() const;
};
// False when `url` is not of that form (read by libcurl's URL parser; user names and
// passwords in the address are not supported).
bool parseAddress(const std::string& url, NetAddress& out);
// The WebSocket address of a service of the server at `serverUrl` ("http://host:port"):
// "ws://host:port" + `path` ("wss://" for an https server). Empty when `serverUrl` does not parse.
std::string webSocketUrl(const std::string& serverUrl, const std::string& path);

}  // namespace quorvana
