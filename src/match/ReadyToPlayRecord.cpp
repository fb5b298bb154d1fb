/*
 * Counts incoming ready events and notes who sent them, keeping names for one room at a time.
 */
#include "match/ReadyToPlayRecord.h"

#include "match/MatchRoom.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"

namespace quorvana {
namespace {
struct CounterInstalled {
  bool installed = false;
};
}  // namespace

void ReadyToPlayRecord::note(const std::string& roomName, const std::string& player) {
  // A new room name drops the old names, so has() cannot report a player as ready from an earlier
  // room.
  if (roomName != room) {
    room = roomName;
    names.clear();
  }
  names.insert(player);
}

bool ReadyToPlayRecord::has(const std::string& roomName, const std::string& player) const {
  return roomName == room && names.count(player) > 0;
}

ReadyToPlayRecord& readyToPlayRecord(World& world) { return world.single<ReadyToPlayRecord>(); }

void installReadyToPlayCounter(World& world) {
  auto& flag = world.single<CounterInstalled>();
  auto rooms = services(world).rooms;
  // Without a room service the flag stays false and a later call can still subscribe. Once it is
  // set, further calls do nothing; a second subscription would count each event twice.
  if (flag.installed || !rooms) return;
  flag.installed = true;
  // The handler keeps this pointer, so the world must outlive the subscription.
  World* home = &world;
  rooms->subscribeEvents([home](int eventCode, const EventContent&, int sender) {
    if (eventCode != code(NetEventCode::ReadyToPlay)) return;
    auto& registry = GameManager::Instance(*home);
    registry.readyPlayersCount += 1;
    const auto& service = services(*home).rooms;
    if (service) readyToPlayRecord(*home).note(service->roomName(), roomNameOfActor(*home, sender));
  });
}

}  // namespace quorvana
