// The browser build's HttpTransport (platform/net/HttpTransport.h) on the page's fetch: the
// same origin as the page needs no cross-origin set-up. The reply reaches the world at its
// next frame; none after the transport is gone.
#include <emscripten.h>

#include <map>
#include <sstream>

#include "platform/core/World.h"
#include "platform/net/HttpTransport.h"
#include "platform/web/WebDriver.h"

extern "C" {
// headers: "name\nvalue\n" pairs.
void quorvana_http_send(int id, const char* method, const char* url, const char* headers, const char* body, int bodyLength,
                        double timeoutMs);
}

namespace quorvana {
namespace {

struct Pending {
  World* world;
  std::shared_ptr<std::atomic<bool>> live;
  std::function<void(const HttpReply&)> done;
};
std::map<int, Pending>& pending() {
  static std::map<int, Pending> p;
  return p;
}
int nextId = 1;

}  // namespace

HttpTransport::HttpTransport(NetLoop& loop, World& world)
    : loop_(loop), world_(world), live_(std::make_shared<std::atomic<bool>>(true)) {
  static_cast<void>(loop_);  // the page's fetch needs no loop of ours
}

HttpTransport::~HttpTransport() { live_->store(false); }

void HttpTransport::send(HttpCall call, std::function<void(const HttpReply&)> done) {
  const int id = nextId++;
  pending().emplace(id, Pending{&world_, live_, std::move(done)});
  std::string headers;
  for (const auto& [name, value] : call.headers) headers += name + "\n" + value + "\n";
  if (!call.contentType.empty()) headers += "Content-Type\n" + call.contentType + "\n";
  quorvana_http_send(id, call.method.c_str(), call.url.c_str(), headers.c_str(), call.body.data(), static_cast<int>(call.body.size()),
                     call.timeoutSeconds * 1000.0);
}

}  // namespace quorvana

// status 0 with `error` set: no reply (refused, reset, timed out). headers: "name\nvalue\n" pairs.
extern "C" EMSCRIPTEN_KEEPALIVE void quorvana_http_done(int id, int status, const char* error, const char* headers, const char* body,
                                                       int bodyLength) {
  auto& all = quorvana::pending();
  const auto it = all.find(id);
  if (it == all.end()) return;
  quorvana::Pending call = std::move(it->second);
  all.erase(it);
  if (!call.live->load()) return;
  quorvana::HttpReply reply;
  reply.status = status;
  reply.transportError = status == 0;
  reply.error = error ? error : "";
  reply.body.assign(body ? body : "", body ? static_cast<std::size_t>(bodyLength) : 0);
  std::istringstream lines{std::string(headers ? headers : "")};
  for (std::string name, value; std::getline(lines, name) && std::getline(lines, value);) reply.headers.emplace_back(name, value);
  std::weak_ptr<std::atomic<bool>> live = call.live;
  call.world->post([live, done = std::move(call.done), reply = std::move(reply)] {
    if (auto l = live.lock(); l && l->load() && done) done(reply);
  });
  quorvana::wakeBrowserFrames();
}
