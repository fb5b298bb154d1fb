/*
 * Fetches the room service anew on each call and answers with an empty name or false when it is
 * absent.
 */
#include "match/MatchRoom.h"

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"

namespace quorvana {

std::string localRoomName(World& world) {
  const auto& rooms = services(world).rooms;
  return rooms ? rooms->localPlayerName() : std::string();
}

bool raiseMatchEvent(World& world, int code, const EventContent& content) {
  const auto& rooms = services(world).rooms;
  if (!rooms || !rooms->inRoom()) return false;
  // The service's own answer is passed on, so false can also come from here while in a room.
  return rooms->raiseEvent(code, content);
}

std::string roomNameOfActor(World& world, int actor) {
  const auto& rooms = services(world).rooms;
  if (!rooms) return {};
  for (const auto& player : rooms->players())
    if (player.actorNumber == actor) return player.name;
  return {};
}

}  // namespace quorvana
