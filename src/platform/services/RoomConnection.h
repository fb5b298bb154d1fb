#pragma once
// The connection and matchmaking side of the realtime room service: connecting with custom
// authentication, the master connection and the default lobby with its room list, creating
// and joining rooms, and the current room's options and properties. What happens inside a
// room (events, players entering and leaving, keep-alive) is RoomService; one client class
// implements both, so `leaveRoom` is the same operation on either interface.
//
// Life cycle of a connection:
//   Disconnected --connect--> Connecting --> AtMaster (onConnectedToMaster)
//   AtMaster --joinLobby--> InLobby (onJoinedLobby, then onRoomListUpdate with the whole list)
//   AtMaster or InLobby --createRoom/joinRoom/joinRandomRoom--> Joining --> InRoom
//      (from the lobby: onLeftLobby first; the creator gets onCreatedRoom before onJoinedRoom;
//       a refusal: on...Failed and back to where the request was made)
//   InRoom --leaveRoom--> Leaving --> AtMaster (onLeftRoom, then onConnectedToMaster; the lobby
//      is not rejoined by itself)
//   any --> Disconnected (onDisconnected with its cause; the client does not reconnect)
//
// Every notification is delivered on the world's main thread at a frame, never inside the
// call that caused it, in the order the service sent it. State read through the accessors
// (connectionState, currentRoom, lobbyRooms) is already updated when a notification about the
// change runs, and stays as last learned until the next one.
//
// Requests return false, and nothing is sent or notified, when the connection is not in a
// state that allows them (not connected, a join already on its way, not in a room). A request
// that was sent but refused by the service answers with the matching failure notification.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/services/RoomService.h"

namespace quorvana {

// A room property value: none, a 32-bit signed integer or a text (the shapes of an event).
using RoomValue = EventContent;
using RoomProperties = std::map<std::string, RoomValue, std::less<>>;

// Definition of a new room.
struct RoomOptions {
  int maxPlayers = 0;  // 0: the service's largest room
  bool isOpen = true;
  bool isVisible = true;  // listed in the lobby and found by joinRandomRoom
  RoomProperties customProperties;  // a none value only declares its key
  std::vector<std::string> lobbyKeys;  // keys the lobby lists and joinRandomRoom filters on
};

// What the lobby's room list shows of a visible room.
struct LobbyRoom {
  std::string name;
  int playerCount = 0;
  int maxPlayers = 0;
  bool isOpen = true;
  RoomProperties properties;  // only the lobby-listed keys that hold a value
};

// What this device knows of the room it is in; empty (no name) when in none.
struct RoomState {
  std::string name;
  int maxPlayers = 0;
  bool isOpen = true;
  bool isVisible = true;
  RoomProperties customProperties;
  std::vector<std::string> lobbyKeys;
  std::vector<RoomPlayer> players;  // every member, this device included, in order of arrival
  int localActorNumber = 0;
  int masterActorNumber = 0;
};

// A request the service refused.
struct RoomFailure {
  // Stable code of the service: "NameTaken", "NotFound", "Full", "Closed", "NoMatch",
  // "NameInUse", "AlreadyInRoom", "BadName", "BadOptions", "BadProperties", ...
  std::string code;
  std::string reason;  // for the log, in English
};

enum class RoomDisconnectCause {
  ClientDisconnect,      // disconnect() was called
  ConnectFailed,         // the service could not be reached or refused the connection
  AuthenticationFailed,  // the service refused the token or the user name
  ConnectionLost,        // the connection ended after it had reached the master
};

struct RoomDisconnect {
  RoomDisconnectCause cause = RoomDisconnectCause::ClientDisconnect;
  std::string reason;  // for the log
};

// Custom authentication: the service checks `token` (from the backend) against `username`.
struct RoomConnectSettings {
  std::string appVersion;  // rooms of different versions never see each other
  std::string playerName;  // this device's name in rooms (the account id)
  std::string username;    // authentication parameter "username" (the account id)
  std::string token;       // authentication parameter "Token"
};

enum class RoomConnectionState { Disconnected, Connecting, AtMaster, InLobby, Joining, InRoom, Leaving };

// Notifications of a RoomConnection; every one has a do-nothing default.
class RoomConnectionListener {
 public:
  virtual ~RoomConnectionListener() = default;
  // The master connection is reached: after connect(), and again after leaving a room.
  virtual void onConnectedToMaster() {}
  virtual void onJoinedLobby() {}
  // The lobby is left: by leaveLobby(), or by entering a room from it.
  virtual void onLeftLobby() {}
  // The lobby's room list changed (the whole list is sent first after onJoinedLobby).
  virtual void onRoomListUpdate(const std::vector<LobbyRoom>& /*rooms*/) {}
  // This device created the room it is entering; onJoinedRoom follows.
  virtual void onCreatedRoom(const RoomState& /*room*/) {}
  virtual void onJoinedRoom(const RoomState& /*room*/) {}
  // This device left its room; onConnectedToMaster follows.
  virtual void onLeftRoom() {}
  virtual void onCreateRoomFailed(const RoomFailure& /*failure*/) {}
  virtual void onJoinRoomFailed(const RoomFailure& /*failure*/) {}
  virtual void onJoinRandomFailed(const RoomFailure& /*failure*/) {}
  // The master client left; `master` is the member who is master now.
  virtual void onMasterClientSwitched(const RoomPlayer& /*master*/) {}
  // A member (this device included) changed the room's properties or its open/visible flags.
  virtual void onRoomPropertiesChanged(const RoomState& /*room*/) {}
  virtual void onDisconnected(const RoomDisconnect& /*cause*/) {}
  // The answer to findHeldMatch: the room whose match holds a seat for this account, or empty.
  virtual void onHeldMatch(const std::string& /*room*/) {}
  // Spectating (docs/protocol.md, "Spectators"): a message of the watch watchPlayer asked
  // for, by its type ("watching", "watchSteps", "watchChat", "watchEnded", or "watchRefused"
  // with the server's refusal), and its JSON text, which the spectator's screen reads.
  virtual void onWatch(const std::string& /*type*/, const std::string& /*message*/) {}
};

class RoomConnection {
 public:
  virtual ~RoomConnection() = default;

  // Starts connecting; answers onConnectedToMaster, or onDisconnected with ConnectFailed or
  // AuthenticationFailed. False when not Disconnected or a setting is empty.
  virtual bool connect(const RoomConnectSettings& settings) = 0;
  // Ends the connection (leaving any room: the others see this device leave). Answers
  // onDisconnected with ClientDisconnect unless already Disconnected.
  virtual void disconnect() = 0;
  virtual RoomConnectionState connectionState() const = 0;

  // Enters the default lobby from the master connection. Answers onJoinedLobby and then
  // onRoomListUpdate with the whole list; later changes come as further onRoomListUpdate.
  virtual bool joinLobby() = 0;
  // Stops the room list; answers onLeftLobby. False when not in the lobby.
  virtual bool leaveLobby() = 0;
  // The lobby's visible rooms as last learned, oldest first; empty outside the lobby.
  virtual const std::vector<LobbyRoom>& lobbyRooms() const = 0;

  // Creates a room and enters it as its master. An empty `name` lets the service choose one.
  // Answers onCreatedRoom and onJoinedRoom, or onCreateRoomFailed (e.g. "NameTaken").
  virtual bool createRoom(const std::string& name, const RoomOptions& options) = 0;
  // Enters a room by name, hidden ones too while open. Answers onJoinedRoom or
  // onJoinRoomFailed ("NotFound", "Full", "Closed", "NameInUse").
  virtual bool joinRoom(const std::string& name) = 0;
  // Enters the oldest open, visible, not full room whose lobby-listed properties hold every
  // entry of `expected` with an equal value (an integer never equals a text) and, unless
  // `maxPlayers` is 0, whose maximum is `maxPlayers`. Answers onJoinedRoom or
  // onJoinRandomFailed ("NoMatch").
  virtual bool joinRandomRoom(const RoomProperties& expected, int maxPlayers) = 0;
  // In one step of the service: enters the room joinRandomRoom would give or, when none fits,
  // creates one with `options` under a name the service chooses, so two devices searching at
  // the same moment meet. Answers onJoinedRoom (after onCreatedRoom when it created the room)
  // or onJoinRandomFailed; a service without the step refuses, and the caller goes on as
  // after a failed random join.
  virtual bool joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) = 0;
  // Back to the master connection: onLeftRoom, then onConnectedToMaster. The others get a
  // player-left notice (RoomService). False when not in a room.
  virtual bool leaveRoom() = 0;

  // Asks which running match holds a seat for this account (its connection there was lost):
  // answers onHeldMatch. False when not at the master connection or the service has no seats
  // to hold (its rooms referee no match).
  virtual bool findHeldMatch() { return false; }
  // Takes the held seat in room `name` back, closed rooms too. Answers onJoinedRoom (the
  // match as held follows as an event from the server) or onJoinRoomFailed ("NotYourSeat",
  // "MatchOver", "SeatLeft", "NotFound", ...).
  virtual bool rejoinMatch(const std::string& /*name*/) { return false; }

  // Open: further players may join. Visible: listed in the lobby and found by random joins.
  // Every member sees onRoomPropertiesChanged. False when not in a room.
  virtual bool setRoomOpen(bool open) = 0;
  virtual bool setRoomVisible(bool visible) = 0;

  // Watches the match `account` plays in, a delay behind (answers: onWatch). False when the
  // service offers no spectating or is not at the master connection.
  virtual bool watchPlayer(const std::string& /*account*/) { return false; }
  virtual void stopWatching() {}

  // The current room as last learned (empty when in none) and parts of it.
  virtual const RoomState& currentRoom() const = 0;
  const RoomProperties& roomProperties() const { return currentRoom().customProperties; }
  int roomPlayerCount() const { return static_cast<int>(currentRoom().players.size()); }
  virtual bool isMasterClient() const = 0;

  // Listeners are called in the order they were added. A listener must be removed before it
  // is destroyed; adding or removing one inside a notification is safe (a listener removed
  // then is not called for the rest of that notification).
  virtual void addListener(RoomConnectionListener* listener) = 0;
  virtual void removeListener(RoomConnectionListener* listener) = 0;
};

}  // namespace quorvana
