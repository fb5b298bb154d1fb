/*
 * Brings several devices from login to the menu and then lets a test drive them as one table. The
 * constructor builds every device on the shared accounts and hub, gives all their worlds to one
 * driver, logs each in as a guest and steps until all show the menu or 20 seconds pass. Later
 * calls set up a match through one device's own GameManager and read rooms and seats back.
 */
#include "online/RoomTable.h"

#include "match/GameGUIController.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/ui/Button.h"
#include "scenes/game/GameScene.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana::testing {

RoomTable::RoomTable(int count) {
  std::vector<World*> worlds;
  for (int i = 0; i < count; ++i) {
    devices_.push_back(std::make_unique<OnlineDevice>("device" + std::to_string(i), accounts_, Profile{}, 100 + i, hub_.get()));
    worlds.push_back(devices_.back()->world);
  }
  driver_ = std::make_unique<HeadlessDriver>(worlds, 0.05);
  for (auto& d : devices_) {
    d->start();
    driver_->step();
    // The step before gives the login scene a frame, so that the button can be found.
    GameObject* guest = d->world->find("GuestButton");
    WorldScope scope(*d->world);
    guest->GetComponent<Button>()->click();
  }
  driver_->runUntil(
      [&] {
        for (auto& d : devices_)
          if (d->scene() != "MenuScene") return false;
        return true;
      },
      20.0);
}

RoomTable::~RoomTable() {
  // Every room client goes while all worlds exist.
  for (auto& d : devices_)
    if (d->rooms) d->rooms->disconnect();
  // Each device's destructor disconnects its client again, so a second disconnect must be
  // harmless.
  devices_.clear();
}

void RoomTable::matchmake(std::size_t i, MyGameType type, int stake, MyGameMode mode) {
  World& world = *devices_[i]->world;
  GameManager& gm = GameManager::Instance(world);
  gm.type = type;
  gm.gamemode = type == MyGameType::TwoPlayer ? 2 : 4;
  gm.mode = mode;
  gm.payoutCoins = stake;
  gm.requiredPlayers = type == MyGameType::TwoPlayer ? 2 : 4;
  WorldScope scope(world);
  devices_[i]->online()->startRandomGame();
}

// All devices move on while this one is awaited, so others may enter rooms too.
bool RoomTable::waitInRoom(std::size_t i, double seconds) {
  return runUntil([&] { return devices_[i]->rooms->inRoom(); }, seconds);
}

bool RoomTable::inMatch(std::size_t i) { return devices_[i]->scene() == kGameSceneName; }

std::vector<std::string> RoomTable::matchSeats(std::size_t i) {
  std::vector<std::string> ids;
  if (!inMatch(i)) return ids;
  GameGUIController* gui = findMatchController(*devices_[i]->world);
  if (!gui) return ids;
  for (const auto& seat : gui->playerObjects) ids.push_back(seat->id);
  return ids;
}

const std::vector<std::string>& RoomTable::opponents(std::size_t i) {
  return GameManager::Instance(*devices_[i]->world).opponentsIDs;
}

std::string RoomTable::room(std::size_t i) { return devices_[i]->rooms->roomName(); }

}  // namespace quorvana::testing
