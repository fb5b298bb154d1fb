// The browser build's WebSocketClient (platform/net/WebSocketClient.h) on the page's
// WebSocket. Events reach the world at its next frame; none after close() or destruction.
#include <emscripten.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/net/WebSocketClient.h"
#include "platform/web/WebDriver.h"

extern "C" {
void quorvana_ws_open(int id, const char* url);
void quorvana_ws_send(int id, const char* text, int length);
void quorvana_ws_close(int id);
}

namespace quorvana {
namespace {

struct SocketState {
  int id = 0;
  World* world = nullptr;
  WebSocketClient::Handlers handlers;
  bool opened = false;
  bool closed = false;
  bool closedHere = false;  // by close(): nothing more is delivered
  std::vector<std::string> early;  // sent before connect(): they go first once it is called
};

std::map<int, std::weak_ptr<SocketState>>& sessions() {
  static std::map<int, std::weak_ptr<SocketState>> s;
  return s;
}
int nextId = 1;

}  // namespace

// The client's state, reached by the page's events through its id while the client lives.
struct WebSocketClient::Session : SocketState {};

WebSocketClient::WebSocketClient(NetLoop&, World& world, Handlers handlers) : session_(std::make_shared<Session>()) {
  session_->world = &world;
  session_->handlers = std::move(handlers);
}

WebSocketClient::~WebSocketClient() { close(); }

void WebSocketClient::connect(const std::string& url) {
  if (session_->id != 0) close();
  session_->closed = false;
  session_->closedHere = false;
  session_->opened = false;
  session_->id = nextId++;
  sessions()[session_->id] = session_;
  quorvana_ws_open(session_->id, url.c_str());
  for (const std::string& text : session_->early) quorvana_ws_send(session_->id, text.data(), static_cast<int>(text.size()));
  session_->early.clear();
}

void WebSocketClient::send(std::string text) {
  if (session_->closedHere) return;
  if (session_->id == 0) {
    session_->early.push_back(std::move(text));
    return;
  }
  if (session_->closed) return;
  quorvana_ws_send(session_->id, text.data(), static_cast<int>(text.size()));  // the page queues it while connecting
}

void WebSocketClient::close() {
  session_->closedHere = true;
  if (session_->id == 0 || session_->closed) return;
  session_->closed = true;
  sessions().erase(session_->id);
  quorvana_ws_close(session_->id);
}

bool WebSocketClient::open() const { return session_->opened && !session_->closed; }

}  // namespace quorvana

// kind: 0 opened, 1 a message, 2 closed or failed (text: the reason).
extern "C" EMSCRIPTEN_KEEPALIVE void quorvana_ws_event(int id, int kind, const char* text, int length) {
  auto& all = quorvana::sessions();
  const auto it = all.find(id);
  if (it == all.end()) return;
  auto session = it->second.lock();
  if (!session || session->closed) return;
  std::string body(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
  if (kind == 0) session->opened = true;
  if (kind == 2) {
    session->closed = true;
    all.erase(it);
  }
  const std::weak_ptr<quorvana::SocketState> weak = session;
  session->world->post([weak, kind, body = std::move(body)] {
    auto s = weak.lock();
    if (!s || s->closedHere) return;
    if (kind == 0 && s->handlers.onOpen && !s->closed) s->handlers.onOpen();
    if (kind == 1 && s->handlers.onMessage && !s->closed) s->handlers.onMessage(body);
    if (kind == 2 && s->handlers.onClose) s->handlers.onClose(body);
  });
  quorvana::wakeBrowserFrames();
}
