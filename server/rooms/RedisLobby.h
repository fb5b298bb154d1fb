#pragma once
// The lobby shared by several room servers through one Redis: the room names, the lobby's
// list with its lobby-listed properties, the directory of which node holds which room, and
// the promised seats of matchmaking. Every step that reads and then writes runs as one Lua
// script, so two searches on two nodes at the same moment see each other's rooms exactly as
// two searches on one node do. Rooms carry their node's id; a room whose node's lease ran
// out is dropped by the first node that meets it, and is never listed or found again.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "server/redis/RedisConnection.h"
#include "server/redis/RedisNode.h"
#include "server/rooms/Lobby.h"

namespace quorvana::server::rooms {

class RedisLobby final : public Lobby {
 public:
  // `node` must outlive the lobby.
  explicit RedisLobby(redis::RedisNode& node);
  ~RedisLobby() override;

  bool claim(const std::string& appVersion, const std::string& name) override;
  void publish(const std::string& appVersion, const RoomListing& listing) override;
  void release(const std::string& appVersion, const std::string& name) override;
  std::vector<std::string> findRandom(const std::string& appVersion, const Properties& expected, int maxPlayers,
                                      std::size_t limit) const override;
  Seat promiseSeat(const std::string& appVersion, const Properties& expected, int maxPlayers, const RoomListing& fresh,
                   const std::function<std::string()>& newName) override;
  void publishSeated(const std::string& appVersion, const RoomListing& listing) override;
  void withdrawSeat(const std::string& appVersion, const std::string& name) override;
  std::string nodeOf(const std::string& appVersion, const std::string& name) const override;
  void listHeldSeats(const std::string& appVersion, const std::string& name,
                     const std::vector<std::string>& accounts) override;
  std::string heldSeatOf(const std::string& appVersion, const std::string& account) const override;
  std::vector<RoomListing> list(const std::string& appVersion) const override;
  // What changed for the versions whose list was asked for: the whole list of each is read
  // again when another node changed it, and at least twice a lease (rooms of a dead node).
  std::vector<LobbyChange> takeChanges() override;
  // The rooms of this node.
  std::size_t roomCount() const override;

  // A promised seat not taken within this time counts as free again (a client sent to
  // another node that never arrived).
  static constexpr std::chrono::milliseconds kSeatHold{10000};
  // How long a held seat's entry outlives its last listing at most. The seat may be taken back
  // as long as the match runs, past the hold too, so the entry lasts longer than any match;
  // one a stopped node never removed is ignored meanwhile (its room is no longer that node's).
  static constexpr std::chrono::milliseconds kHeldSeatKept{6 * 3600 * 1000};

 private:
  // Runs `script` with the prefix and `appVersion` first; nullopt (logged) when Redis failed.
  std::optional<redis::Reply> run(const redis::Script& script, const std::string& appVersion,
                                  std::vector<std::string> args) const;
  struct ListRead {
    std::string revision;  // of exactly these rooms
    std::vector<RoomListing> rooms;
  };
  // The list, or nullopt when Redis failed.
  std::optional<ListRead> readList(const std::string& appVersion) const;
  void record(const std::string& appVersion, const RoomListing& listing, bool seated);
  static std::string revisionKey(const std::string& appVersion);

  redis::RedisNode& node_;
  int listener_ = 0;  // of the node's lease regained
  mutable std::mutex mutex_;  // the connection, and everything below
  mutable redis::RedisConnection connection_;
  mutable std::chrono::steady_clock::time_point lastFailureLog_{};
  // Puts this node's rooms back after its lease had run out (other nodes dropped them).
  void restore();

  // Rooms of this node by app version and name: the listing last published (none yet: only
  // claimed), to put back after a lost lease.
  std::map<std::pair<std::string, std::string>, std::optional<RoomListing>> own_;
  mutable std::set<std::string> watched_;              // versions whose list was asked for
  struct Seen {
    std::string revision;
    std::chrono::steady_clock::time_point readAt{};
    std::map<std::string, RoomListing> rooms;
  };
  mutable std::map<std::string, Seen> seen_;  // by app version: the list as last reported
  // The accounts each room of this node listed as held, by app version and room name.
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> held_;
};

}  // namespace quorvana::server::rooms
