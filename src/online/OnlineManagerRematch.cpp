// A rematch the server agreed: the seats of the match that ended play again in the same room,
// at its stake (the room's, fixed), with the first player the server moved on by one seat.
#include "match/MatchEventText.h"
#include "online/OnlineManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/RoomService.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana {

void OnlineManager::startRematch(const std::string& agreed) {
  GameManager& gm = GameManager::Instance(world());
  const auto fields = splitEventText(agreed);
  const auto first = fields.empty() ? std::nullopt : parseEventInt(fields[0]);
  if (!first || fields.size() < 3 || *first < 0 || *first >= static_cast<int>(fields.size()) - 1)
    return log().write("Unreadable rematch start: " + agreed.substr(0, 300));
  std::string seats;
  for (std::size_t k = 1; k < fields.size(); ++k) seats += (k > 1 ? ";" : "") + fields[k];
  // The opponents as the match that ended held them: their names and pictures stay.
  std::vector<std::string> ids(3), names(3);
  std::vector<Picture> avatars(3);
  std::size_t slot = 0;
  for (const auto& player : gm.playerObjects)
    if (player && player->id != accountId && slot < ids.size()) {
      ids[slot] = player->id;
      names[slot] = player->name;
      avatars[slot++] = player->avatar;
    }
  gm.resetAllData();
  gm.opponentsIDs = std::move(ids);
  gm.opponentsNames = std::move(names);
  gm.opponentsAvatars = std::move(avatars);
  gm.firstPlayerInGame = *first;
  if (!takeSeatsFrom(seats)) return;
  log().write("Rematch: first player " + std::to_string(*first));
  RoomService* service = rooms();
  if (!service || service->localActorNumber() != service->masterActorNumber()) return;  // the master's start loads it
  const NetEventCode start = gm.type == MyGameType::Private ? NetEventCode::BeginPrivateGame : NetEventCode::StartGame;
  LoadGameScene();
  service->raiseEvent(code(start), seats);
}

}  // namespace quorvana
