#pragma once
// All rooms of one host behind one single-threaded facade: peers at the master connection,
// the lobby's members, create / join / join random / leave, events and room changes. The
// game's in-process room hub and the unit tests drive it directly; the network server runs
// the same Room and Lobby on its event loops instead and follows the same rules
// (RoomDirectory.h holds the lobby steps both take).

#include <map>
#include <memory>
#include <string>

#include "server/rooms/Lobby.h"
#include "server/rooms/Room.h"

namespace quorvana::server::rooms {

class RoomRegistry {
 public:
  explicit RoomRegistry(Lobby& lobby, RoomLimits limits = {});

  // A peer reached the master connection as `playerName` with `appVersion`; it sees only the
  // rooms of that version. BadName for an unusable name, AlreadyInRoom for a known peer.
  RoomError connect(PeerId peer, const std::string& playerName, const std::string& appVersion);
  // The peer is gone: it leaves its room (notices to the others) and the lobby.
  void disconnect(PeerId peer, Outbox& out);

  // Lobby membership: joining sends the whole room list, then updates through flushLobby.
  RoomError joinLobby(PeerId peer, Outbox& out);
  void leaveLobby(PeerId peer);

  // Creates a room and enters it. An empty name lets the registry pick one.
  RoomError createRoom(PeerId peer, const std::string& name, const RoomOptions& options, Outbox& out);
  RoomError joinRoom(PeerId peer, const std::string& name, Outbox& out);
  // Enters the oldest open, visible, not full room whose lobby-listed properties match
  // `expected`; `maxPlayers` 0 accepts any maximum. NoMatch when none fits.
  RoomError joinRandom(PeerId peer, const Properties& expected, int maxPlayers, Outbox& out);
  // The room joinRandom would give or, when none fits, a new room with `options` under a
  // name of the registry's choosing, in one step of the lobby (Lobby::promiseSeat). The
  // JoinedRoom notice tells which by its created flag.
  RoomError joinRandomOrCreate(PeerId peer, const Properties& expected, int maxPlayers, const RoomOptions& options,
                               Outbox& out);
  // Back to the master connection (not in the lobby). NotInRoom when in none.
  RoomError leaveRoom(PeerId peer, Outbox& out);

  RoomError raiseEvent(PeerId peer, int code, const EventContent& content, Outbox& out);
  RoomError updateRoom(PeerId peer, const RoomUpdate& change, Outbox& out);

  // Tells the lobby's members what changed in their room list since the previous call.
  void flushLobby(Outbox& out);

  const Room* roomOf(PeerId peer) const;
  std::size_t roomCount() const { return rooms_.size(); }

 private:
  struct Peer {
    std::string name;
    std::string appVersion;
    std::string room;  // empty at the master connection
    bool inLobby = false;
  };
  using RoomKey = std::pair<std::string, std::string>;  // app version, room name

  Peer* peer(PeerId id);
  // `seated`: the join settles a seat the lobby promised.
  RoomError enter(PeerId id, Peer& who, const std::string& name, Outbox& out, bool seated = false);
  // Builds the claimed room `name` and enters it as its creator.
  void open(PeerId id, Peer& who, const std::string& name, const RoomOptions& options, Outbox& out, bool seated);
  // Publishes the room's state to the lobby, or removes the room once empty.
  void afterChange(const RoomKey& key, bool seated = false);

  Lobby& lobby_;
  RoomLimits limits_;
  std::map<PeerId, Peer> peers_;
  std::map<RoomKey, std::unique_ptr<Room>> rooms_;
};

}  // namespace quorvana::server::rooms
