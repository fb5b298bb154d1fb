#pragma once
// The room service of quorvana-server over its WebSocket protocol (docs/protocol.md, "Rooms"):
// one client is both the device's RoomService (inside a room) and its RoomConnection (master,
// lobby, matchmaking). The socket runs on the NetLoop; everything the server sends is parsed
// and handed to listeners and subscribers on the world's main thread at a frame. A message
// that does not parse, or carries fields of the wrong kind, is dropped with a log line; one
// the client cannot do without (its authentication, its room) ends the connection instead.
//
// The client does not reconnect: a lost connection is reported once with onDisconnected, and
// the owner decides (the game logs in again).
#include <memory>
#include <string>

#include "platform/services/RoomClientBase.h"

namespace quorvana {

class NetLoop;
class World;
class WebSocketClient;

class NetRoomClient final : public RoomClientBase {
 public:
  // `url`: the room service, "ws://host:port/rooms" (see webSocketUrl).
  NetRoomClient(NetLoop& loop, World& world, std::string url);
  ~NetRoomClient() override;
  NetRoomClient(const NetRoomClient&) = delete;
  NetRoomClient& operator=(const NetRoomClient&) = delete;

  bool raiseEvent(int code, const EventContent& content) override;
  bool leaveRoom() override;
  bool connect(const RoomConnectSettings& settings) override;
  void disconnect() override;
  bool joinLobby() override;
  bool leaveLobby() override;
  bool createRoom(const std::string& name, const RoomOptions& options) override;
  bool joinRoom(const std::string& name) override;
  bool joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
  bool joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) override;
  bool setRoomOpen(bool open) override;
  bool setRoomVisible(bool visible) override;

 private:
  struct Incoming;  // the readers of the server's messages, in the .cpp
  friend struct Incoming;

  void onText(const std::string& text);
  void onClosed(const std::string& reason);
  void handleLine(const std::string& line);
  // Ends the connection after a fault of the server's (a message the client cannot do without).
  void drop(const std::string& reason);
  void endConnection(RoomDisconnectCause cause, const std::string& reason);
  bool request(RoomRequest request, std::string message);
  void log(const std::string& line) const;

  NetLoop& loop_;
  World& world_;
  std::string url_;
  std::unique_ptr<WebSocketClient> socket_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted notifications
  bool authFailed_ = false;
};

}  // namespace quorvana
