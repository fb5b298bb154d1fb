#pragma once
// The steps every host of rooms takes with the lobby around a room's life, kept in one place
// for the in-process registry and the network server: claiming a name, the listing a new
// room starts with, and telling the lobby after each change (or releasing an emptied room).

#include <string>

#include "server/rooms/Lobby.h"
#include "server/rooms/Room.h"

namespace quorvana::server::rooms {

// Claims `requested` for a new room of `appVersion`, or a generated name when it is empty.
// Empty: the requested name is taken, or no generated name was granted in
// kGeneratedNameAttempts tries (the lobby cannot be asked).
constexpr int kGeneratedNameAttempts = 16;
std::string claimRoomName(Lobby& lobby, const std::string& appVersion, const std::string& requested);

// The listing of a room built from `options`, before anyone joined (Lobby::promiseSeat).
RoomListing freshListing(const RoomOptions& options, const RoomLimits& limits);

// Tells the lobby the room's state after a join, leave or change (`seated`: a join that
// settles a promised seat), or releases its name once it is empty. True: it was released.
bool publishRoomState(Lobby& lobby, const std::string& appVersion, const Room& room, bool seated = false);

}  // namespace quorvana::server::rooms
