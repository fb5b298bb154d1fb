#pragma once
// The in-process room hub: the room logic of the server (RoomRegistry over an in-memory lobby)
// joining two to four Worlds of one process, so tests, the rules simulator and play without a
// server run the same rooms as the network server. Each device gets a LocalRoomClient, its
// RoomService; what the room logic sends to a device lands in that client's inbox and is handed
// to its world at the world's next frame (see LocalRoomClient for holding and delaying it).
//
// Its rooms are not refereed: they serve offline play (a table against computers, pass-and-
// play) and tests of the devices' own rules, where nothing is at stake, so their devices draw
// their own dice (RoomService::serverRollsDice is false) and trust each other's events.
//
// Single-threaded: every call, and every world it serves, runs on one thread.
#include <map>
#include <memory>
#include <string>

namespace quorvana {

class World;
class LocalRoomClient;

class LocalRoomHub {
 public:
  static constexpr const char* kAppVersion = "1.4";

  LocalRoomHub();
  ~LocalRoomHub();
  LocalRoomHub(const LocalRoomHub&) = delete;
  LocalRoomHub& operator=(const LocalRoomHub&) = delete;

  // A device of `world` not yet connected: RoomConnection::connect brings it to the master
  // (the token is not checked in process). The client may outlive the hub.
  std::shared_ptr<LocalRoomClient> client(World& world);
  // A device of `world` already at the master connection as `playerName` (its account id);
  // its listeners hear onConnectedToMaster at the next frame. Null when the room logic
  // refuses the name.
  std::shared_ptr<LocalRoomClient> connect(World& world, const std::string& playerName,
                                           const std::string& appVersion = kAppVersion);

  std::size_t roomCount() const;

  struct State;  // shared with the clients

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorvana
