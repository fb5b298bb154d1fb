#pragma once
// The directory of rooms for each app version: room names, what the lobby lists, random
// matchmaking and the changes lobby members are told about. Behind an interface so that
// several room servers can later share one directory; implementations are thread-safe.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "server/rooms/RoomNotice.h"

namespace quorvana::server::rooms {

struct LobbyChange {
  std::string appVersion;
  RoomListing listing;
  bool removed = false;  // gone, or hidden from the list
};

// Groups changes into one room list update per app version (what each version's lobby
// members are sent).
std::map<std::string, RoomListUpdate> updatesByVersion(std::vector<LobbyChange> changes);

class Lobby {
 public:
  virtual ~Lobby() = default;

  // Reserves `name` for a new room of `appVersion`; false when a room of that version has it.
  // Until the first publish the room is neither listed nor found by findRandom.
  virtual bool claim(const std::string& appVersion, const std::string& name) = 0;

  // Records the current state of a claimed room (after every change that may show).
  virtual void publish(const std::string& appVersion, const RoomListing& listing) = 0;

  // The room is gone: its name is free again and it leaves the list.
  virtual void release(const std::string& appVersion, const std::string& name) = 0;

  // Names of open, visible, not full rooms (of every server sharing the lobby) of `appVersion` whose lobby-listed properties hold
  // every entry of `expected` with an equal value and, unless `maxPlayers` is 0, whose maximum
  // is `maxPlayers`. Oldest first, at most `limit` names.
  virtual std::vector<std::string> findRandom(const std::string& appVersion, const Properties& expected,
                                              int maxPlayers, std::size_t limit) const = 0;

  // A seat for a random search, found or made in one step under the lobby's lock: the oldest
  // room findRandom would give gets one more promised seat (promised seats count as taken
  // for every later search); when none fits, a room described by `fresh` is claimed under a
  // name from `newName` (asked again while the name is in use) and listed at once with its
  // creator's seat promised. So of two searches at the same moment the second always finds
  // the first's room, even before that room has been built. Every promise ends with
  // publishSeated or withdrawSeat.
  struct Seat {
    std::string name;  // empty: the lobby could not be asked (the search finds nothing)
    bool created = false;
    // The room service of the node that holds the room, when that is another server sharing
    // this lobby (the client is sent there); empty when the room is on this one.
    std::string url;
  };
  virtual Seat promiseSeat(const std::string& appVersion, const Properties& expected, int maxPlayers,
                           const RoomListing& fresh, const std::function<std::string()>& newName) = 0;
  // The promised seat was taken: records the room's state after that join in the same step.
  virtual void publishSeated(const std::string& appVersion, const RoomListing& listing) = 0;
  // The promised seat was not taken (the room refused the join or is gone).
  virtual void withdrawSeat(const std::string& appVersion, const std::string& name) = 0;

  // Where the room `name` lives when another server sharing this lobby holds it: that node's
  // room service address. Empty when the room is on this server, or is not known.
  virtual std::string nodeOf(const std::string& appVersion, const std::string& name) const {
    (void)appVersion;
    (void)name;
    return {};
  }

  // The accounts whose seats the match of this server's room `name` holds (a dropped
  // connection), so that a device of theirs connected to another server sharing this lobby is
  // told of its match; replaces what the room listed before (none: no seat held any more).
  // Calls for one room come in order. Nothing to share when one server runs alone.
  virtual void listHeldSeats(const std::string& appVersion, const std::string& name,
                             const std::vector<std::string>& accounts) {
    (void)appVersion;
    (void)name;
    (void)accounts;
  }
  // The room of another server sharing this lobby whose match holds a seat for `account`;
  // empty when none (or when that room is this server's: it answers from its own list).
  virtual std::string heldSeatOf(const std::string& appVersion, const std::string& account) const {
    (void)appVersion;
    (void)account;
    return {};
  }

  // The visible rooms of `appVersion`, oldest first.
  virtual std::vector<RoomListing> list(const std::string& appVersion) const = 0;

  // Changes since the previous call, coalesced per room (only the latest state of each).
  virtual std::vector<LobbyChange> takeChanges() = 0;

  virtual std::size_t roomCount() const = 0;
};

}  // namespace quorvana::server::rooms
