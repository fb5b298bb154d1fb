#pragma once
// What every room client shares whatever carries its requests (a socket, the in-process hub):
// the connection state, the room and the lobby as last learned, the listeners and
// subscriptions, and the order of the notifications. A client sends its requests in its own
// way and feeds what the service answered into the protected "the service said" calls below,
// on the world's main thread; each updates the state first and then notifies.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/ListenerList.h"
#include "platform/services/RoomConnection.h"
#include "platform/services/RoomService.h"
#include "platform/services/RoomSubscriptions.h"

namespace quorvana {

enum class RoomRequest { Create, Join, JoinRandom, JoinRandomOrCreate };

class RoomClientBase : public RoomService, public RoomConnection {
 public:
  // ---- RoomService: what this device knows of its room
  bool inRoom() const override { return state_ == RoomConnectionState::InRoom; }
  std::string roomName() const override { return inRoom() ? room_.name : std::string(); }
  std::vector<RoomPlayer> players() const override { return room_.players; }
  std::string localPlayerName() const override { return playerName_; }
  int localActorNumber() const override { return room_.localActorNumber; }
  int masterActorNumber() const override { return room_.masterActorNumber; }
  void setKeepAliveInBackground(float seconds) override { keepAlive_ = seconds; }
  float keepAliveInBackground() const override { return keepAlive_; }
  int subscribeEvents(EventHandler handler) override { return subscriptions_.subscribeEvents(std::move(handler)); }
  int subscribePlayerEntered(PlayerHandler handler) override {
    return subscriptions_.subscribePlayerEntered(std::move(handler));
  }
  int subscribePlayerLeft(PlayerHandler handler) override { return subscriptions_.subscribePlayerLeft(std::move(handler)); }
  void unsubscribe(int id) override { subscriptions_.unsubscribe(id); }

  // ---- RoomConnection: state and listeners
  RoomConnectionState connectionState() const override { return state_; }
  const std::vector<LobbyRoom>& lobbyRooms() const override { return lobby_; }
  const RoomState& currentRoom() const override { return room_; }
  bool isMasterClient() const override { return inRoom() && room_.localActorNumber == room_.masterActorNumber; }
  void addListener(RoomConnectionListener* listener) override { listeners_.add(listener); }
  void removeListener(RoomConnectionListener* listener) override { listeners_.remove(listener); }

 protected:
  // ---- before a request goes out; each false when the state does not allow it
  bool beginConnect(const RoomConnectSettings& settings);  // Disconnected -> Connecting
  bool canUseLobby() const { return state_ == RoomConnectionState::AtMaster; }
  // Hands a spectator's message to the listeners.
  void watched(const std::string& type, const std::string& message) {
    listeners_.notify([&](RoomConnectionListener& l) { l.onWatch(type, message); });
  }
  bool beginRoomRequest(RoomRequest request);              // AtMaster or InLobby -> Joining
  bool beginLeave();                                       // InRoom -> Leaving
  // Events and room changes may go out only while in a room.
  bool canRaise(int code, const EventContent& content) const;

  // ---- the service said (each returns false when the message did not fit the state; the
  // caller logs it, or ends the connection where it cannot go on)
  // Connecting -> AtMaster, then onConnectedToMaster. A client that learns of the master at
  // once (in process) may take the step at once and announce it at the next frame.
  bool connected() { return reachMaster() && (announceMaster(), true); }
  bool reachMaster();
  void announceMaster();
  bool lobbyJoined(std::vector<LobbyRoom> rooms);
  void lobbyChanged(std::vector<LobbyRoom> changed, const std::vector<std::string>& removed);
  void lobbyLeft();
  void heldMatch(const std::string& room);
  bool joined(RoomState room, bool created);               // Joining -> InRoom
  bool left();                                             // Leaving (or InRoom) -> AtMaster
  void playerEntered(const RoomPlayer& player);
  void playerLeft(const RoomPlayer& player);
  void masterChanged(int masterActorNumber);
  void propertiesChanged(RoomProperties changed, std::optional<bool> isOpen, std::optional<bool> isVisible,
                         std::optional<int> maxPlayers);
  void event(int code, const EventContent& content, int senderActor);
  // A room request came back refused: back to where it was asked, then `restore(fromLobby)`
  // (a client whose service may have let go of its lobby asks again there), then the
  // matching failure notification. False when no such request was on its way.
  bool refused(RoomRequest request, const RoomFailure& failure, const std::function<void(bool fromLobby)>& restore = {});
  // The connection is over: Disconnected with nothing held, then onDisconnected.
  void ended(const RoomDisconnect& cause);
  // Disconnected now at the client's request; onDisconnected follows at the next frame
  // through `post` unless the client connected again by then.
  void endedByClient(const std::function<void(std::function<void()>)>& post);

  // The lobby list that arrives next only restores the lobby (after a refused join): it
  // replaces the list without a second onJoinedLobby.
  void expectQuietLobbyList() { quietLobbyList_ = true; }
  std::optional<RoomRequest> pendingRequest() const { return pending_; }
  const RoomConnectSettings& settings() const { return settings_; }

 private:
  // In a room, or leaving it: the room's own notices still apply.
  bool roomNoticesApply() const {
    return state_ == RoomConnectionState::InRoom || state_ == RoomConnectionState::Leaving;
  }
  void clear();

  RoomConnectSettings settings_;
  std::string playerName_;
  RoomConnectionState state_ = RoomConnectionState::Disconnected;
  std::optional<RoomRequest> pending_;
  RoomConnectionState requestedFrom_ = RoomConnectionState::AtMaster;
  bool quietLobbyList_ = false;
  int connectionCount_ = 0;  // tells a late client-side end from a newer connection
  RoomState room_;
  std::vector<LobbyRoom> lobby_;
  float keepAlive_ = 300.0f;
  ListenerList<RoomConnectionListener> listeners_;
  RoomSubscriptions subscriptions_;
};

}  // namespace quorvana
