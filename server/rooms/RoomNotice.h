#pragma once
// What the room logic asks its host to send: a notice and the peers it goes to. A host
// serialises each delivery once and hands the same bytes to every recipient.

#include <variant>
#include <vector>

#include "server/rooms/RoomTypes.h"

namespace quorvana::server::rooms {

// To the peer that entered a room (created is true for its creator).
struct JoinedRoom {
  RoomSnapshot room;
  bool created = false;
};

// To the peer that left its room: it is back at the master connection, outside the lobby.
struct LeftRoom {
  std::string name;
};

struct PlayerEntered {
  PlayerInfo player;
};

struct PlayerLeft {
  PlayerInfo player;
};

struct MasterChanged {
  int masterActorNumber = 0;
};

// To every member, the one who made the change included.
struct PropertiesChanged {
  Properties properties;  // changed keys; none means removed
  std::optional<bool> isOpen;
  std::optional<bool> isVisible;
  std::optional<int> maxPlayers;
  int byActorNumber = 0;
};

// To every other member of the sender's room.
struct EventRaised {
  int code = 0;
  EventContent content;
  int senderActorNumber = 0;
};

// The whole room list, to a peer that joins the lobby.
struct RoomList {
  std::vector<RoomListing> rooms;
};

// Rooms that appeared or changed, and rooms no longer listed (gone or hidden).
struct RoomListUpdate {
  std::vector<RoomListing> changed;
  std::vector<std::string> removed;
};

using RoomNotice = std::variant<JoinedRoom, LeftRoom, PlayerEntered, PlayerLeft, MasterChanged,
                                PropertiesChanged, EventRaised, RoomList, RoomListUpdate>;

struct Delivery {
  std::vector<PeerId> recipients;
  RoomNotice notice;
};

using Outbox = std::vector<Delivery>;

}  // namespace quorvana::server::rooms
