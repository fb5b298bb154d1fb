/*
 * Moves peers between the master connection, the lobby and rooms, and keeps the lobby's view in
 * step with the rooms held here. A peer's record stores its app version and room name, which
 * together form the key into rooms_; an empty room name means it is in no room. Requests check the
 * peer's state first, then their arguments, and only then touch the lobby or a room. Joins, leaves
 * and updates that succeed end in afterChange, which publishes the room or erases it. Notices for
 * room members go to the Outbox at once, while lobby members hear of changes when the host calls
 * flushLobby.
 */
#include "server/rooms/RoomRegistry.h"

#include "server/rooms/RoomDirectory.h"

namespace quorvana::server::rooms {

namespace {
// A random join tries this many candidates before reporting no match.
constexpr std::size_t kRandomCandidates = 16;
}  // namespace

RoomRegistry::RoomRegistry(Lobby& lobby, RoomLimits limits) : lobby_(lobby), limits_(limits) {}

RoomRegistry::Peer* RoomRegistry::peer(PeerId id) {
  auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : &it->second;
}

const Room* RoomRegistry::roomOf(PeerId id) const {
  auto it = peers_.find(id);
  if (it == peers_.end() || it->second.room.empty()) return nullptr;
  auto room = rooms_.find(RoomKey{it->second.appVersion, it->second.room});
  return room == rooms_.end() ? nullptr : room->second.get();
}

RoomError RoomRegistry::connect(PeerId id, const std::string& playerName, const std::string& appVersion) {
  if (!validName(playerName, limits_) || appVersion.size() > limits_.maxNameBytes) return RoomError::BadName;
  // try_emplace leaves an existing record untouched, so a second connect cannot rename a peer or
  // pull it out of its room.
  if (!peers_.try_emplace(id, Peer{playerName, appVersion, {}, false}).second) return RoomError::AlreadyInRoom;
  return RoomError::None;
}

void RoomRegistry::disconnect(PeerId id, Outbox& out) {
  if (!peer(id)) return;
  // Must come before the erase, since leaveRoom finds the room through the peer's record. Its
  // NotInRoom result is harmless here.
  leaveRoom(id, out);
  peers_.erase(id);
}

RoomError RoomRegistry::joinLobby(PeerId id, Outbox& out) {
  Peer* who = peer(id);
  if (!who) return RoomError::NotFound;
  if (!who->room.empty()) return RoomError::AlreadyInRoom;
  who->inLobby = true;
  out.push_back(Delivery{{id}, RoomList{lobby_.list(who->appVersion)}});
  return RoomError::None;
}

void RoomRegistry::leaveLobby(PeerId id) {
  if (Peer* who = peer(id)) who->inLobby = false;
}

RoomError RoomRegistry::createRoom(PeerId id, const std::string& requested, const RoomOptions& options,
                                   Outbox& out) {
  Peer* who = peer(id);
  if (!who) return RoomError::NotFound;
  if (!who->room.empty()) return RoomError::AlreadyInRoom;
  if (!requested.empty() && !validName(requested, limits_)) return RoomError::BadName;
  if (auto error = validateOptions(options, limits_); error != RoomError::None) return error;
  // Claimed last, after every check that can refuse: a claimed name stays taken until
  // publishRoomState releases it for an emptied room.
  const std::string name = claimRoomName(lobby_, who->appVersion, requested);
  // For an empty request this also covers the case where no generated name was granted.
  if (name.empty()) return RoomError::NameTaken;
  open(id, *who, name, options, out, /*seated=*/false);
  return RoomError::None;
}

void RoomRegistry::open(PeerId id, Peer& who, const std::string& name, const RoomOptions& options, Outbox& out,
                        bool seated) {
  RoomKey key{who.appVersion, name};
  auto& room = rooms_[key];
  room = std::make_unique<Room>(name, options, limits_);
  // The result is not checked: a new room has no member whose name could clash, and created skips
  // the open flag.
  room->join(id, who.name, out, /*created=*/true);
  who.room = name;
  who.inLobby = false;
  afterChange(key, seated);
}

RoomError RoomRegistry::enter(PeerId id, Peer& who, const std::string& name, Outbox& out, bool seated) {
  RoomKey key{who.appVersion, name};
  auto it = rooms_.find(key);
  if (it == rooms_.end()) return RoomError::NotFound;
  // A refusal returns before the peer's record changes, so the caller can go on to another room
  // with the peer still in none.
  if (auto error = it->second->join(id, who.name, out); error != RoomError::None) return error;
  who.room = name;
  who.inLobby = false;
  afterChange(key, seated);
  return RoomError::None;
}

RoomError RoomRegistry::joinRandomOrCreate(PeerId id, const Properties& expected, int maxPlayers,
                                           const RoomOptions& options, Outbox& out) {
  Peer* who = peer(id);
  if (!who) return RoomError::NotFound;
  if (!who->room.empty()) return RoomError::AlreadyInRoom;
  // With the default cap of 16, -1 and 17 are refused, while 0 passes and accepts any maximum.
  if (maxPlayers < 0 || maxPlayers > limits_.maxPlayersCap || expected.size() > limits_.maxProperties) {
    return RoomError::BadOptions;
  }
  if (auto error = validateOptions(options, limits_); error != RoomError::None) return error;
  auto seat = lobby_.promiseSeat(who->appVersion, expected, maxPlayers, freshListing(options, limits_), generatedRoomName);
  if (!seat.created) {
    if (enter(id, *who, seat.name, out, /*seated=*/true) == RoomError::None) return RoomError::None;
    // Only a room that holds this account already refuses here: a room of its own instead.
    lobby_.withdrawSeat(who->appVersion, seat.name);
    const std::string own = claimRoomName(lobby_, who->appVersion, "");
    if (own.empty()) return RoomError::NoMatch;
    open(id, *who, own, options, out, /*seated=*/false);
    return RoomError::None;
  }
  // The name comes from promiseSeat itself, so claimRoomName is not called on this path.
  open(id, *who, seat.name, options, out, /*seated=*/true);
  return RoomError::None;
}

RoomError RoomRegistry::joinRoom(PeerId id, const std::string& name, Outbox& out) {
  Peer* who = peer(id);
  if (!who) return RoomError::NotFound;
  if (!who->room.empty()) return RoomError::AlreadyInRoom;
  if (!validName(name, limits_)) return RoomError::BadName;
  // The key includes the peer's version: a room "duel" opened under "1.0" is NotFound for a peer
  // on "1.1".
  return enter(id, *who, name, out);
}

RoomError RoomRegistry::joinRandom(PeerId id, const Properties& expected, int maxPlayers, Outbox& out) {
  Peer* who = peer(id);
  if (!who) return RoomError::NotFound;
  if (!who->room.empty()) return RoomError::AlreadyInRoom;
  if (maxPlayers < 0 || maxPlayers > limits_.maxPlayersCap || expected.size() > limits_.maxProperties) {
    return RoomError::BadOptions;
  }
  // A candidate can still refuse, for example when it already holds a member of this player's
  // name; the loop then tries the next.
  for (const auto& name : lobby_.findRandom(who->appVersion, expected, maxPlayers, kRandomCandidates)) {
    if (enter(id, *who, name, out) == RoomError::None) return RoomError::None;
  }
  return RoomError::NoMatch;
}

RoomError RoomRegistry::leaveRoom(PeerId id, Outbox& out) {
  Peer* who = peer(id);
  if (!who || who->room.empty()) return RoomError::NotInRoom;
  // The key copies the room name, so it must be built before the clear below; afterChange still
  // needs it.
  RoomKey key{who->appVersion, who->room};
  who->room.clear();
  if (auto it = rooms_.find(key); it != rooms_.end()) it->second->leave(id, out);
  afterChange(key);
  return RoomError::None;
}

RoomError RoomRegistry::raiseEvent(PeerId id, int code, const EventContent& content, Outbox& out) {
  Peer* who = peer(id);
  if (!who || who->room.empty()) return RoomError::NotInRoom;
  auto it = rooms_.find(RoomKey{who->appVersion, who->room});
  if (it == rooms_.end()) return RoomError::NotInRoom;
  // No afterChange here, as an event alters nothing the lobby lists. The content must already have
  // passed validateEvent.
  return it->second->raiseEvent(id, code, content, out);
}

RoomError RoomRegistry::updateRoom(PeerId id, const RoomUpdate& change, Outbox& out) {
  Peer* who = peer(id);
  if (!who || who->room.empty()) return RoomError::NotInRoom;
  RoomKey key{who->appVersion, who->room};
  auto it = rooms_.find(key);
  if (it == rooms_.end()) return RoomError::NotInRoom;
  if (auto error = it->second->update(id, change, out); error != RoomError::None) return error;
  afterChange(key);
  return RoomError::None;
}

void RoomRegistry::afterChange(const RoomKey& key, bool seated) {
  auto it = rooms_.find(key);
  if (it == rooms_.end()) return;
  // A true result means the name was released, so the Room is destroyed with it; iterators and
  // pointers to that room are invalid afterwards.
  if (publishRoomState(lobby_, key.first, *it->second, seated)) rooms_.erase(it);
}

void RoomRegistry::flushLobby(Outbox& out) {
  // Changes are taken even when a version has nobody in the lobby; that update is dropped, and a
  // later joiner gets the whole list from joinLobby.
  for (auto& [version, update] : updatesByVersion(lobby_.takeChanges())) {
    std::vector<PeerId> members;
    for (const auto& [id, who] : peers_) {
      if (who.inLobby && who.appVersion == version) members.push_back(id);
    }
    if (!members.empty()) out.push_back(Delivery{std::move(members), std::move(update)});
  }
}

}  // namespace quorvana::server::rooms
