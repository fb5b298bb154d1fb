// The online manager's computer players for the empty seats of a public room. The master
// client waits 5 seconds after each arrival; when the wait runs out with seats still empty it
// closes the room, and 3 seconds later every device fills its empty slots with computer
// players ("_BOT" + slot), which all devices play alike from the room's shared moves.
//
// A computer seat is written only into a slot that is still empty, only for the room it was
// planned in (the routines stop when a room is joined or left), never while the shared moves
// are missing, and never once the match scene is loading: a running match keeps its seats.
#include <algorithm>

#include "online/OnlineScreens.h"
#include "online/ComputerDelays.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/ComputerPlayers.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/StaticStrings.h"

namespace quorvana {

void OnlineManager::WaitForNewPlayer() {
  GameManager& gm = GameManager::Instance(world());
  RoomConnection* room = connection();
  if (!room || !room->isMasterClient() || gm.type == MyGameType::Private || matchRunning()) return;
  CancelInvoke("StartGameWithBots");
  const double wait = botWaitSeconds();
  if (wait > StaticStrings::WaitTimeUntilStartWithBots) log().write("Waiting for people: " + std::to_string(static_cast<int>(wait)) + " s");
  Invoke("StartGameWithBots", wait, [this] { StartGameWithBots(); });
}

double OnlineManager::botWaitSeconds() const {
  const double fillIn = StaticStrings::WaitTimeUntilStartWithBots;
  if (!GameManager::Instance(world()).waitForHumans) return fillIn;
  const double left = StaticStrings::LongestWaitForHumans - (world().time() - roomWorkStartedAt_);
  return std::max(fillIn, left);
}

void OnlineManager::StartGameWithBots() {
  RoomConnection* room = connection();
  if (!room || !room->isMasterClient()) {
    log().write("Not Master client");
    return;
  }
  if (roomPlayerCount() < GameManager::Instance(world()).requiredPlayers) LoadBots();
}

void OnlineManager::LoadBots() {
  if (matchRunning()) return;
  closeRoom();
  RoomConnection* room = connection();
  if (room && room->isMasterClient()) {
    CancelInvoke("AddBots");
    Invoke("AddBots", 3.0, [this] { AddBots(); });
  } else {
    AddBots();
  }
}

void OnlineManager::AddBots() {
  GameManager& gm = GameManager::Instance(world());
  if (roomPlayerCount() >= gm.requiredPlayers || matchRunning()) return;
  RoomConnection* room = connection();
  if (room && room->isMasterClient())
    if (RoomService* service = rooms()) service->raiseEvent(code(NetEventCode::StartWithBots), std::monostate{});
  for (int i = 0; i <= gm.requiredPlayers - 2 && i < 3; ++i)
    if (gm.opponentsIDs[static_cast<std::size_t>(i)].empty())
      if (const std::uint64_t id = StartCoroutine(AddBot(i))) botRoutines_.push_back(id);
}

Routine OnlineManager::AddBot(int i) {
  const std::uint64_t epoch = roomEpoch_;
  co_await wait(i + random().range(0.0f, 0.9f));
  GameManager& gm = GameManager::Instance(world());
  const auto slot = static_cast<std::size_t>(i);
  if (epoch != roomEpoch_ || matchRunning() || !gm.opponentsIDs[slot].empty()) co_return;
  const int count = static_cast<int>(avatarSprites.size());
  gm.opponentsAvatars[slot] = builtIn(count >= 2 ? random().between(0, count - 2) : 0);
  gm.opponentsIDs[slot] = "_BOT" + std::to_string(i);
  // A computer's own kind of name, never a guest's: nobody takes it for a person.
  gm.opponentsNames[slot] = computerName(random().between(0, 1 << 20));
  if (SeatsView* seats = screen()) seats->PlayerJoined(i, gm.opponentsIDs[slot]);
}

}  // namespace quorvana
