#pragma once
// The lobby of one server process: a map under one mutex. Lobby calls happen on room
// creation, joins, leaves and property changes, never per event, so one lock is enough.

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "server/rooms/Lobby.h"

namespace quorvana::server::rooms {

class InMemoryLobby final : public Lobby {
 public:
  bool claim(const std::string& appVersion, const std::string& name) override;
  void publish(const std::string& appVersion, const RoomListing& listing) override;
  void release(const std::string& appVersion, const std::string& name) override;
  std::vector<std::string> findRandom(const std::string& appVersion, const Properties& expected, int maxPlayers,
                                      std::size_t limit) const override;
  Seat promiseSeat(const std::string& appVersion, const Properties& expected, int maxPlayers, const RoomListing& fresh,
                   const std::function<std::string()>& newName) override;
  void publishSeated(const std::string& appVersion, const RoomListing& listing) override;
  void withdrawSeat(const std::string& appVersion, const std::string& name) override;
  std::vector<RoomListing> list(const std::string& appVersion) const override;
  std::vector<LobbyChange> takeChanges() override;
  std::size_t roomCount() const override;

 private:
  using Key = std::pair<std::string, std::string>;  // app version, room name

  struct Entry {
    std::uint64_t order = 0;  // creation order, for "oldest first"
    bool published = false;
    int promised = 0;  // seats given to searches whose joins have not reached the room yet
    RoomListing listing;
  };

  // Caller holds the lock. Records `listing` for a claimed room; `seated` settles one promise.
  void record(const std::string& appVersion, const RoomListing& listing, bool seated);

  // Records what lobby members should learn about `key` now that `entry` changed.
  void noteChange(const Key& key, const Entry* entry, bool wasListed);

  mutable std::mutex mutex_;
  std::map<Key, Entry> rooms_;
  std::map<Key, LobbyChange> changes_;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace quorvana::server::rooms
