#pragma once
// A text WebSocket connection run on the NetLoop. Callbacks are delivered to the given World
// (at its next frame); none arrives after close() or after the client is destroyed.
// Outgoing messages queue while connecting; one write is in flight at a time.
#include <functional>
#include <memory>
#include <string>

namespace quorvana {

class NetLoop;
class World;

class WebSocketClient {
 public:
  struct Handlers {
    std::function<void()> onOpen;
    std::function<void(const std::string& text)> onMessage;
    // Connection failed or closed (by either side); `reason` is for the log.
    std::function<void(const std::string& reason)> onClose;
  };

  WebSocketClient(NetLoop& loop, World& world, Handlers handlers);
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  // Starts connecting to "ws://host:port/path" (or wss://: TLS, certificate checked); a
  // malformed address closes at once.
  void connect(const std::string& url);
  void send(std::string text);
  void close();
  bool open() const;

 private:
  struct Session;
  std::shared_ptr<Session> session_;
};

}  // namespace quorvana
