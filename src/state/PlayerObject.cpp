/*
 * Builds a match seat from its identity. An id marking a computer seat gets random statistics at
 * once; a human seat starts with an empty record, and create() asks the backend for the real one,
 * which lands in `data` whenever the reply comes.
 */
#include "state/PlayerObject.h"

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"

namespace quorvana {

PlayerObject::PlayerObject(std::string playerName, std::string accountId, Picture picture)
    : name(std::move(playerName)), avatar(std::move(picture)), id(std::move(accountId)) {
  // Reads the member, since the accountId parameter has been moved from.
  if (!isBotId(id)) return;
  isBot = true;
  Random& random = World::current().random();
  // Made-up statistics for a computer seat, drawn in this order.
  MyPlayerData::DataMap stats;
  stats[MyPlayerData::GamesPlayedKey].Value = std::to_string(random.between(500, 999));
  stats[MyPlayerData::TwoPlayerWinsKey].Value = std::to_string(random.between(1, 249));
  stats[MyPlayerData::FourPlayerWinsKey].Value = std::to_string(random.between(1, 249));
  // Drawn before scaling, so earnings are multiples of 100 from 1,000,000 to 4,999,900.
  stats[MyPlayerData::TotalEarningsKey].Value = std::to_string(random.between(10000, 49999) * 100);
  stats[MyPlayerData::CoinsKey].Value = std::to_string(random.between(1, 9999) * 100);
  data = MyPlayerData(std::move(stats), false);
}

std::shared_ptr<PlayerObject> PlayerObject::create(std::string name, std::string id, Picture avatar) {
  auto seat = std::make_shared<PlayerObject>(std::move(name), std::move(id), std::move(avatar));
  // Has to wait until make_shared has finished: weak_from_this() yields nothing inside the
  // constructor, and the reply would then be dropped.
  if (!seat->isBot) seat->getPlayerDataRequest(seat->id);
  return seat;
}

void PlayerObject::getPlayerDataRequest(const std::string& accountId) {
  World& world = World::current();
  world.log().write("Get player data request: " + accountId);
  auto backend = services(world).backend;
  if (!backend) {
    world.log().write("Data updated error no backend");
    return;
  }
  std::weak_ptr<PlayerObject> weak = weak_from_this();
  World* home = &world;
  backend->getUserData(accountId, [weak, home](BackendResult result, std::optional<UserData> reply) {
    auto seat = weak.lock();
    if (!seat) return;  // the match ended before the reply came
    if (!result.ok || !reply) {
      home->log().write("Data updated error " + result.error);
      return;
    }
    // fromUserData() logs through World::current(), so the requesting world is made current first.
    WorldScope scope(*home);
    seat->data = MyPlayerData::fromUserData(*reply, false);
  });
}

}  // namespace quorvana
