#pragma once
// Offline play: a match on this device alone. When the match scene loads with the registry's
// `offlineMode` set, the device's room service is swapped for a room of its own in an
// in-process hub, the other seats become computer players (dice and delays drawn here as a
// public room's fill-in draws them) and the match runs as any other; back in the menu the
// device's own room service returns. Works without any server.
namespace quorvana {

class World;

// Prepares the offline room and seats when `offlineMode` is set; otherwise does nothing.
void prepareOfflineMatch(World& world);
// Gives the device its own room service back after an offline match (idempotent).
void endOfflineMatch(World& world);
// True while the device plays an offline match.
bool offlineMatchRunning(World& world);

}  // namespace quorvana
