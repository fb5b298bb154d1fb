#pragma once
// The match's few needs of the room service, in one place: the local player's room name,
// raising an event only while in a room, and who sent an event.
#include <string>

#include "platform/services/RoomService.h"

namespace quorvana {

class World;

// The local player's name in the room (his account id); empty without a room service.
std::string localRoomName(World& world);

// Raises `code` to the other members; false (nothing sent) when not in a room.
bool raiseMatchEvent(World& world, int code, const EventContent& content);

// The room name of the member with actor number `actor`; empty when there is none.
std::string roomNameOfActor(World& world, int actor);

}  // namespace quorvana
