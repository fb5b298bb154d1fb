// The browser build's NetLoop (platform/net/NetLoop.h): the page has one thread, so "the I/O
// thread" is the page's event loop: a posted call runs from a page timer, never inside the
// call that posted it, as on the native loop. Addresses are read by the browser's URL parser.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

#include "platform/net/NetLoop.h"

extern "C" {
void quorvana_net_timer(int id, double milliseconds);
char* quorvana_net_parse_url(const char* url);  // "scheme\nhost\nport\ntarget" (malloc'd), or null
}

namespace boost::asio {
class io_context {};
}  // namespace boost::asio

namespace quorvana {
namespace {

// The calls waiting for their page timer, by timer id; a loop that is gone takes its calls along.
struct Timers {
  std::map<int, std::pair<const NetLoop*, std::function<void()>>> calls;
  int next = 1;
};
Timers& timers() {
  static Timers t;
  return t;
}

}  // namespace

struct NetLoop::State {
  boost::asio::io_context context;
};

NetLoop::NetLoop() : state_(std::make_unique<State>()) {}

NetLoop::~NetLoop() {
  std::erase_if(timers().calls, [this](const auto& entry) { return entry.second.first == this; });
}

boost::asio::io_context& NetLoop::context() { return state_->context; }

void NetLoop::post(std::function<void()> call) { postAfter(0.0, std::move(call)); }

void NetLoop::postAfter(double seconds, std::function<void()> call) {
  Timers& t = timers();
  const int id = t.next++;
  t.calls.emplace(id, std::make_pair(this, std::move(call)));
  quorvana_net_timer(id, seconds > 0 ? seconds * 1000.0 : 0.0);
}

bool parseAddress(const std::string& url, NetAddress& out) {
  if (url.find("://") == std::string::npos) return false;
  char* parts = quorvana_net_parse_url(url.c_str());
  if (!parts) return false;
  std::istringstream lines{std::string(parts)};
  std::free(parts);
  NetAddress a;
  std::getline(lines, a.scheme);
  std::getline(lines, a.host);
  std::getline(lines, a.port);
  std::getline(lines, a.target);
  const bool secure = a.scheme == "https" || a.scheme == "wss";
  if (!secure && a.scheme != "http" && a.scheme != "ws") return false;
  if (a.host.size() > 2 && a.host.front() == '[' && a.host.back() == ']') a.host = a.host.substr(1, a.host.size() - 2);
  if (a.port.empty()) a.port = secure ? "443" : "80";
  if (a.target.empty()) a.target = "/";
  if (a.host.empty() || a.port.find_first_not_of("0123456789") != std::string::npos) return false;
  out = a;
  return true;
}

}  // namespace quorvana

extern "C" EMSCRIPTEN_KEEPALIVE void quorvana_net_fire(int id) {
  auto& calls = quorvana::timers().calls;
  const auto it = calls.find(id);
  if (it == calls.end()) return;
  auto call = std::move(it->second.second);
  calls.erase(it);
  if (call) call();
}
