#include "server/rooms/RoomDirectory.h"

namespace quorvana::server::rooms {

std::string claimRoomName(Lobby& lobby, const std::string& appVersion, const std::string& requested) {
  if (!requested.empty()) return lobby.claim(appVersion, requested) ? requested : std::string();
  // Generated names rarely collide, so a run of refusals means the lobby cannot be asked (a
  // shared lobby that is gone): give up instead of holding the caller's loop for ever.
  for (int attempt = 0; attempt < kGeneratedNameAttempts; ++attempt) {
    std::string name = generatedRoomName();
    if (lobby.claim(appVersion, name)) return name;
  }
  return {};
}

RoomListing freshListing(const RoomOptions& options, const RoomLimits& limits) {
  return Room("", options, limits).listing();
}

bool publishRoomState(Lobby& lobby, const std::string& appVersion, const Room& room, bool seated) {
  if (room.empty()) {
    lobby.release(appVersion, room.name());
    return true;
  }
  if (seated) {
    lobby.publishSeated(appVersion, room.listing());
  } else {
    lobby.publish(appVersion, room.listing());
  }
  return false;
}

}  // namespace quorvana::server::rooms
