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
#include <vector>

#include "platform/services/ListenerList.h"
#include "platform/services/RoomConnection.h"
#include "platform/services/RoomService.h"
#include "platform/services/RoomSubscriptions.h"

namespace quorvana {

class NetLoop;
class World;
class WebSocketClient;

class NetRoomClient final : public RoomService, public RoomConnection {
 public:
  // `url`: the room service, "ws://host:port/rooms" (see webSocketUrl).
  NetRoomClient(NetLoop& loop, World& world, std::string url);
  ~NetRoomClient() override;
  NetRoomClient(const NetRoomClient&) = delete;
  NetRoomClient& operator=(const NetRoomClient&) = delete;

  // ---- RoomService
  bool raiseEvent(int code, const EventContent& content) override;
  bool inRoom() const override { return state_ == RoomConnectionState::InRoom; }
  std::string roomName() const override { return inRoom() ? room_.name : std::string(); }
  std::vector<RoomPlayer> players() const override { return room_.players; }
  std::string localPlayerName() const override { return settings_.playerName; }
  int localActorNumber() const override { return room_.localActorNumber; }
  int masterActorNumber() const override { return room_.masterActorNumber; }
  void setKeepAliveInBackground(float seconds) override { keepAlive_ = seconds; }
  float keepAliveInBackground() const override { return keepAlive_; }
  bool leaveRoom() override;
  int subscribeEvents(EventHandler handler) override { return subscriptions_.subscribeEvents(std::move(handler)); }
  int subscribePlayerEntered(PlayerHandler handler) override {
    return subscriptions_.subscribePlayerEntered(std::move(handler));
  }
  int subscribePlayerLeft(PlayerHandler handler) override { return subscriptions_.subscribePlayerLeft(std::move(handler)); }
  void unsubscribe(int id) override { subscriptions_.unsubscribe(id); }

  // ---- RoomConnection
  bool connect(const RoomConnectSettings& settings) override;
  void disconnect() override;
  RoomConnectionState connectionState() const override { return state_; }
  bool joinLobby() override;
  bool leaveLobby() override;
  const std::vector<LobbyRoom>& lobbyRooms() const override { return lobby_; }
  bool createRoom(const std::string& name, const RoomOptions& options) override;
  bool joinRoom(const std::string& name) override;
  bool joinRandomRoom(const RoomProperties& expected, int maxPlayers) override;
  bool setRoomOpen(bool open) override;
  bool setRoomVisible(bool visible) override;
  const RoomState& currentRoom() const override { return room_; }
  bool isMasterClient() const override { return inRoom() && room_.localActorNumber == room_.masterActorNumber; }
  void addListener(RoomConnectionListener* listener) override { listeners_.add(listener); }
  void removeListener(RoomConnectionListener* listener) override { listeners_.remove(listener); }

 private:
  struct Incoming;  // the readers of the server's messages, in the .cpp
  friend struct Incoming;

  void onText(const std::string& text);
  void onClosed(const std::string& reason);
  void handleLine(const std::string& line);
  // Ends the connection after a fault of the server's (a message the client cannot do without).
  void drop(const std::string& reason);
  // Sends a join request from the master or the lobby; false when not possible now.
  bool requestRoom(const std::string& op, std::string message);
  // A join request came back refused: back to where it was made.
  void roomRefused(const std::string& op, const RoomFailure& failure);
  void endConnection(RoomDisconnectCause cause, const std::string& reason);
  void log(const std::string& line) const;

  NetLoop& loop_;
  World& world_;
  std::string url_;
  std::unique_ptr<WebSocketClient> socket_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // guards posted notifications

  RoomConnectSettings settings_;
  RoomConnectionState state_ = RoomConnectionState::Disconnected;
  bool authFailed_ = false;
  // The join on its way and where it was asked from (AtMaster or InLobby).
  std::string pendingOp_;
  RoomConnectionState requestedFrom_ = RoomConnectionState::AtMaster;
  // A lobby join sent only to restore the lobby after a refused join: not announced again.
  bool quietLobbyRejoin_ = false;

  RoomState room_;
  std::vector<LobbyRoom> lobby_;
  float keepAlive_ = 300.0f;

  ListenerList<RoomConnectionListener> listeners_;
  RoomSubscriptions subscriptions_;
};

}  // namespace quorvana
