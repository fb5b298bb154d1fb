#pragma once
// The chat and presence service of quorvana-server over its WebSocket protocol
// (docs/protocol.md, "Chat"). The socket runs on the NetLoop; what the server sends is parsed
// and handed to listeners on the world's main thread at a frame; a message that does not
// parse is dropped with a log line.
//
// Reconnection: after a connection ends or cannot be made, the client waits (ReconnectBackoff:
// 1 s doubling to 60 s by default, wall-clock time) and tries again; after the service refused
// its token it first asks the owner for a fresh one. Once authenticated it registers the
// friends it holds again, then tells its listeners (who subscribe and set the status anew).
// As for every client on a NetLoop, the loop must stop before the World goes.
#include <memory>
#include <string>
#include <vector>

#include "platform/net/ReconnectBackoff.h"
#include "platform/services/ChatService.h"
#include "platform/services/ListenerList.h"

namespace quorvana {

class NetLoop;
class World;
class WebSocketClient;

class NetChatClient final : public ChatService {
 public:
  // `url`: the chat service, "ws://host:port/chat" (see webSocketUrl).
  NetChatClient(NetLoop& loop, World& world, std::string url, ReconnectPolicy policy = {});
  ~NetChatClient() override;
  NetChatClient(const NetChatClient&) = delete;
  NetChatClient& operator=(const NetChatClient&) = delete;

  bool connect(ChatConnectSettings settings) override;
  void disconnect() override;
  bool connected() const override { return authenticated_; }

  bool subscribe(const std::vector<std::string>& channels) override;
  bool unsubscribe(const std::vector<std::string>& channels) override;
  bool publish(const std::string& channel, const std::string& message) override;
  bool sendPrivateMessage(const std::string& target, const std::string& message) override;
  bool setOnlineStatus(int status) override;
  void addFriends(const std::vector<std::string>& users) override;
  void removeFriends(const std::vector<std::string>& users) override;

  void addListener(ChatListener* listener) override { listeners_.add(listener); }
  void removeListener(ChatListener* listener) override { listeners_.remove(listener); }

  // Connection attempts made since connect() (for tests and the log).
  int attempts() const { return attempts_; }

 private:
  struct Incoming;  // the readers of the server's messages, in the .cpp
  friend struct Incoming;

  // Starts the next attempt: with a fresh token first when the last one was refused.
  void attempt();
  void open();
  void onText(const std::string& text);
  void handleLine(const std::string& line);
  void onClosed(const std::string& reason);
  void scheduleRetry();
  bool send(std::string message);

  NetLoop& loop_;
  World& world_;
  std::string url_;
  ReconnectBackoff backoff_;
  std::unique_ptr<WebSocketClient> socket_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted calls

  ChatConnectSettings settings_;
  bool started_ = false;        // between connect() and disconnect()
  bool authenticated_ = false;
  bool tokenRefused_ = false;   // the service refused the token in use
  int generation_ = 0;          // bumped by every attempt and by disconnect(): stale retries stop
  int attempts_ = 0;
  std::vector<std::string> friends_;  // registered for presence, in the order added

  ListenerList<ChatListener> listeners_;
};

}  // namespace quorvana
