/*
 * Runs a match on this device by swapping its room service for a client of an in-process hub, and
 * swaps it back afterwards. Preparation settles the seats, creates the room and fills GameManager
 * with the seat count, computer draws and opponents that the match reads. Both directions share
 * one OfflineRoom record kept with the world, whose running flag tells whether a saved service is
 * waiting to be restored. Preparing again without ending first is allowed and replaces the hub
 * while keeping the saved service.
 */
#include "app/device/OfflineTable.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
  // Saved only on the first preparation: for a rematch, s.rooms is already the offline client, and
  // saving that would lose the device's own service.
  if (!table.running) table.saved = s.rooms;
  table.running = true;
  // The old client leaves its hub before the next line destroys that hub.
  if (table.client) table.client->disconnect();
  table.hub = std::make_unique<LocalRoomHub>();
  // Pass-and-play: seat k is "passplay<k>" (a computer's with "_BOT"), so the turn order, which
  // sorts by id, is the order of the set-up; the device's own id is the first person's.
  const bool anyPerson = std::any_of(gm.passAndPlaySeats.begin(), gm.passAndPlaySeats.end(),
                                     [](const GameManager::PassAndPlaySeat& seat) { return seat.person; });
  if (gm.passAndPlay && (gm.passAndPlaySeats.size() < 2 || gm.passAndPlaySeats.size() > 4 || !anyPerson)) {
    world.log().write("Pass-and-play needs 2-4 seats and a person: an offline match against the computer instead");
    gm.passAndPlay = false;
  }
  std::vector<std::string> ids;
  if (gm.passAndPlay)
    for (std::size_t k = 0; k < gm.passAndPlaySeats.size(); ++k)
      ids.push_back("passplay" + std::to_string(k) + (gm.passAndPlaySeats[k].person ? "" : "_BOT"));
  auto own = std::find_if(ids.begin(), ids.end(), [](const std::string& id) { return id.find("_BOT") == std::string::npos; });
  // In pass-and-play this is the first id without "_BOT": seats computer, person, person give
  // "passplay1". Otherwise ids is empty, so the id is built from the player's name, or from
  // "player" when there is none.
  const std::string me = own != ids.end() ? *own : "offline-" + (gm.nameMy.empty() ? std::string("player") : gm.nameMy);
  table.client = table.hub->connect(world, me);
  LocalRoomClient::RoomOptions options;
  options.maxPlayers = 4;
  table.client->createRoom("offline", options);
  s.rooms = table.client;

  // Pass-and-play takes its 2 to 4 seats as set up; any other offline match has 4 seats if 4 were
  // required, else 2.
  const int seats = gm.passAndPlay ? static_cast<int>(ids.size()) : gm.requiredPlayers == 4 ? 4 : 2;
  gm.requiredPlayers = seats;
  gm.type = seats == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.gamemode = seats;
  gm.firstPlayerInGame = 0;
  const std::uint64_t seed = world.random().next();
  // With a player time of 20, the delays fall between max(20 / 10, 1.5) = 2.0 and 20 / 8 = 2.5.
  generateBotMoves(seed, 20.0f, gm.botDiceValues, gm.botDelays);
  static const std::vector<Picture> avatars = builtInAvatars();
  // Three opponent slots exist whatever the seat count; in a match of two only slot 0 is filled
  // and the others stay empty.
  gm.opponentsIDs.assign(3, {});
  gm.opponentsNames.assign(3, {});
  gm.opponentsAvatars.assign(3, {});
  gm.computerLevels.clear();
  const int first = world.random().between(0, 1 << 20);
  std::size_t slot = 0;
  for (int k = 0; k < seats; ++k) {
    const auto seat = static_cast<std::size_t>(k);
    const bool passAndPlay = gm.passAndPlay;
    // Skips the device's own seat, which is the one matching its id in pass-and-play and the last
    // one otherwise. Slot advances only for opponents, so if seat 1 of four is ours, seats 0, 2
    // and 3 land in slots 0, 1 and 2.
    if (passAndPlay ? ids[seat] == me : k == seats - 1) continue;
    const bool computer = !passAndPlay || !gm.passAndPlaySeats[seat].person;
    gm.opponentsIDs[slot] = passAndPlay ? ids[seat] : "offline" + std::to_string(k) + "_BOT";
    // A person's name is his corner's colour, given when the match seats him.
    gm.opponentsNames[slot] = computer ? computerName(first + k) : "Player " + std::to_string(k + 1);  // k apart: no two alike
    gm.opponentsAvatars[slot] = avatars[static_cast<std::size_t>(first + k) % avatars.size()];
    if (computer) gm.computerLevels[gm.opponentsIDs[slot]] = passAndPlay ? gm.passAndPlaySeats[seat].level : gm.offlineLevel;
    ++slot;
  }
  if (gm.avatarMy.empty()) gm.avatarMy = avatars[0];
  if (gm.nameMy.empty()) gm.nameMy = "You";
  world.log().write("Offline match for " + std::to_string(seats) + " players, computers " +
                   std::string(rules::levelName(gm.offlineLevel)));
}

void endOfflineMatch(World& world) {
  OfflineRoom& table = world.single<OfflineRoom>();
  // Without this, a call with no offline match would overwrite the device's room service with an
  // empty saved pointer.
  if (!table.running) return;
  if (table.client) table.client->disconnect();
  services(world).rooms = table.saved;
  table.saved.reset();
  table.client.reset();
  table.hub.reset();
  table.running = false;
  GameManager& gm = GameManager::Instance(world);
  gm.gameSceneStarted = false;
  // Must be read before passAndPlay is cleared below. A plain offline match keeps offlineMode as
  // it is.
  if (gm.passAndPlay) gm.offlineMode = gm.offlineModeBeforePassAndPlay;
  gm.passAndPlay = false;
}

}  // namespace quorvana
