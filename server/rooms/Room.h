#pragma once
// One room: its options and properties, its members with their actor numbers, its master
// client, and the relay of events. Not thread-safe: the host runs every call of one room in
// sequence (the network server on the room's event loop, the in-process hub on its one thread).
// Every call that changes something appends the resulting notices to an Outbox.

#include <string>
#include <vector>

#include "server/rooms/RoomNotice.h"

namespace quorvana::server::rooms {

class Room {
 public:
  // `options` must have passed validateOptions with the same limits. A maxPlayers of 0
  // becomes the limits' cap.
  Room(std::string name, RoomOptions options, const RoomLimits& limits);

  const std::string& name() const { return name_; }
  int playerCount() const { return static_cast<int>(members_.size()); }
  bool empty() const { return members_.empty(); }
  bool isMember(PeerId peer) const { return find(peer) != nullptr; }
  // The member's actor number; 0 when `peer` is not a member.
  int actorOf(PeerId peer) const {
    const Member* member = find(peer);
    return member ? member->info.actorNumber : 0;
  }
  int masterActorNumber() const { return master_; }
  // The member's name; empty when `peer` is not a member.
  const std::string& nameOf(PeerId peer) const;
  std::vector<PeerId> allPeers() const;
  std::string property(std::string_view key) const;  // a text property, or empty
  std::int32_t intProperty(std::string_view key, std::int32_t otherwise) const;

  // The room's own service sets properties (the referee's dice commitment): applied without
  // a member's check and told to every member as changed by actor 0.
  void setServiceProperties(const Properties& properties, Outbox& out);

  // Adds `peer` as `playerName`. Refused when the room is full, closed, or already holds a
  // member of that name. On success the joiner gets JoinedRoom and the others PlayerEntered.
  // `created` marks the creator's own first join, which ignores the open flag.
  RoomError join(PeerId peer, const std::string& playerName, Outbox& out, bool created = false);

  // A player of the room's running match takes his held seat back (the referee said he may):
  // as join, but a closed room takes him in.
  RoomError rejoin(PeerId peer, const std::string& playerName, Outbox& out);

  // Removes `peer`; the others get PlayerLeft and, when the master left, MasterChanged naming
  // the member with the lowest actor number. Returns false when `peer` was not a member.
  bool leave(PeerId peer, Outbox& out);

  // Relays an event to every member but the sender, with the sender's actor number set here.
  // The content must already be within limits (validateContent).
  RoomError raiseEvent(PeerId sender, int code, const EventContent& content, Outbox& out) const;

  // Applies a member's change and tells every member. Refused as a whole when any part of it
  // is out of bounds, or names a fixed key (FixedProperty), so a bad update never half-applies.
  RoomError update(PeerId sender, const RoomUpdate& change, Outbox& out);

  RoomListing listing() const;
  RoomSnapshot snapshot(PeerId forPeer) const;

 private:
  struct Member {
    PeerId peer;
    PlayerInfo info;
  };

  const Member* find(PeerId peer) const;
  RoomError admit(PeerId peer, const std::string& playerName, Outbox& out, bool created, bool evenClosed);
  std::vector<PeerId> peersExcept(PeerId peer) const;
  std::string name_;
  RoomOptions options_;
  RoomLimits limits_;
  std::vector<Member> members_;  // in actor number order
  int nextActorNumber_ = 1;
  int master_ = 0;
};

// Keys no member changes once the room exists: the terms it was made with (stake, rules, first
// player) and the keys its service sets. Only the room's service changes them.
bool fixedPropertyKey(std::string_view key);

// Checks a new room's definition; BadOptions or BadProperties when out of bounds.
RoomError validateOptions(const RoomOptions& options, const RoomLimits& limits);

// Checks a room or player name: 1 to maxNameBytes printable ASCII characters.
bool validName(std::string_view name, const RoomLimits& limits);

// A fresh name for a room created without one: 16 hex digits, random enough that rooms of
// several servers never collide in practice (the lobby's claim still decides).
std::string generatedRoomName();

// Checks an event's code and content; BadEventCode or BadContent.
RoomError validateEvent(int code, const EventContent& content, const RoomLimits& limits);

}  // namespace quorvana::server::rooms
