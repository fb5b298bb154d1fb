#pragma once
// Who has reported ReadyToPlay for the coming match of this device's room. A device may
// report before another device's match scene exists, so the record lives with the world, not
// with the scene; it names each player once, so nobody counts twice.
//
// installReadyToPlayCounter() is the room-level handler for devices that run a match without
// the online manager (tests, the rules simulator, play without a server): it raises
// GameManager::readyPlayersCount for every ReadyToPlay, as the online manager does, and
// records the sender here. The match controller records the senders it sees itself as well.
#include <set>
#include <string>

namespace quorvana {

class World;

struct ReadyToPlayRecord {
  std::string room;            // the room the names belong to
  std::set<std::string> names;  // room names of the players who reported

  // Records `player` for `room`; a different room starts a new record.
  void note(const std::string& roomName, const std::string& player);
  bool has(const std::string& roomName, const std::string& player) const;
};

ReadyToPlayRecord& readyToPlayRecord(World& world);

// Subscribes the counter to `world`'s room service (which must be set); once per world.
void installReadyToPlayCounter(World& world);

}  // namespace quorvana
