#include "app/device/OfflineTable.h"

#include <memory>
#include <string>

#include "app/device/BotDraws.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomService.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"
#include "scenes/shared/SharedPictures.h"
#include "state/ComputerPlayers.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

struct OfflineRoom {
  std::unique_ptr<LocalRoomHub> hub;
  std::shared_ptr<LocalRoomClient> client;
  std::shared_ptr<RoomService> saved;  // the device's own room service while offline
  bool running = false;
};

}  // namespace

bool offlineMatchRunning(World& world) { return world.single<OfflineRoom>().running; }

void prepareOfflineMatch(World& world) {
  GameManager& gm = GameManager::Instance(world);
  if (!gm.offlineMode) return;
  OfflineRoom& table = world.single<OfflineRoom>();
  DeviceServices& s = services(world);
  if (!table.running) table.saved = s.rooms;
  table.running = true;
  if (table.client) table.client->disconnect();
  table.hub = std::make_unique<LocalRoomHub>();
  const std::string me = "offline-" + (gm.nameMy.empty() ? std::string("player") : gm.nameMy);
  table.client = table.hub->connect(world, me);
  LocalRoomClient::RoomOptions options;
  options.maxPlayers = 4;
  table.client->createRoom("offline", options);
  s.rooms = table.client;

  const int seats = gm.requiredPlayers == 4 ? 4 : 2;
  gm.requiredPlayers = seats;
  gm.type = seats == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
  gm.gamemode = seats;
  gm.firstPlayerInGame = 0;
  const std::uint64_t seed = world.random().next();
  generateBotMoves(seed, 20.0f, gm.botDiceValues, gm.botDelays);
  static const std::vector<Picture> avatars = builtInAvatars();
  gm.opponentsIDs.assign(3, {});
  gm.opponentsNames.assign(3, {});
  gm.opponentsAvatars.assign(3, {});
  gm.computerLevels.clear();
  const int first = world.random().between(0, 1 << 20);
  for (int k = 0; k < seats - 1; ++k) {
    const auto i = static_cast<std::size_t>(k);
    gm.opponentsIDs[i] = "offline" + std::to_string(k) + "_BOT";
    gm.opponentsNames[i] = computerName(first + k);  // k apart, so no two seats share a name
    gm.opponentsAvatars[i] = avatars[static_cast<std::size_t>(first + k) % avatars.size()];
    gm.computerLevels[gm.opponentsIDs[i]] = gm.offlineLevel;
  }
  if (gm.avatarMy.empty()) gm.avatarMy = avatars[0];
  if (gm.nameMy.empty()) gm.nameMy = "You";
  world.log().write("Offline match for " + std::to_string(seats) + " players, computers " +
                   std::string(rules::levelName(gm.offlineLevel)));
}

void endOfflineMatch(World& world) {
  OfflineRoom& table = world.single<OfflineRoom>();
  if (!table.running) return;
  if (table.client) table.client->disconnect();
  services(world).rooms = table.saved;
  table.saved.reset();
  table.client.reset();
  table.hub.reset();
  table.running = false;
  GameManager& gm = GameManager::Instance(world);
  gm.gameSceneStarted = false;
}

}  // namespace quorvana
