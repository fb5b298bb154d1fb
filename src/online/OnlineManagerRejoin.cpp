// The online manager's way back into a match whose connection was lost: the room service is
// asked at every arrival at the master connection which match holds a seat for this account;
// the menu offers "Back to your match" while one does, and taking it back opens the match
// scene with the match as the server holds it (docs/protocol.md, "Drops and rejoins").
#include <nlohmann/json.hpp>

#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana {

void OnlineManager::onHeldMatch(const std::string& room) {
  heldMatchAnswered_ = true;
  if (room != heldMatch_) log().write(room.empty() ? "No match holds a seat for this account" : "A match holds a seat here: " + room);
  heldMatch_ = room;
}

bool OnlineManager::backToMatch() {
  RoomConnection* room = connection();
  if (heldMatch_.empty() || !room || matchRunning()) return false;
  if (!room->rejoinMatch(heldMatch_)) {
    log().write("Back to your match: the room service cannot take the request now");
    return false;
  }
  log().write("Back to your match " + heldMatch_);
  rejoining_ = true;
  return true;
}

void OnlineManager::rejoinedRoom(const RoomState& room) {
  rejoining_ = false;
  beginRoomWork();
  GameManager& gm = GameManager::Instance(world());
  gm.offlineMode = false;
  gm.passAndPlay = false;
  takeRoomRules(room.customProperties);
  roomOwner = gm.roomOwner = room.localActorNumber == room.masterActorNumber;
  log().write("Took the seat back in room " + room.name + "; waiting for the match as the server holds it");
}

void OnlineManager::rejoinRefused(const RoomFailure& failure) {
  rejoining_ = false;
  log().write("Back to your match refused: " + failure.code + " " + failure.reason);
  heldMatch_.clear();
}

void OnlineManager::onResume(const std::string& text) {
  GameManager& gm = GameManager::Instance(world());
  const nlohmann::json resume = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  auto seats = resume.is_object() ? resume.find("seats") : resume.end();
  if (seats == resume.end() || !seats->is_array() || seats->size() < 2 || seats->size() > 4) {
    log().write("Unreadable match from the server, staying out: " + text.substr(0, 200));
    return;
  }
  std::string list;
  for (const auto& seat : *seats) {
    if (!seat.is_string()) return log().write("Unreadable seat in the match from the server");
    list += (list.empty() ? "" : ";") + seat.get<std::string>();
  }
  if (gm.gameSceneStarted) return log().write("The match from the server came while a match runs here");
  const bool two = seats->size() == 2;
  gm.type = two ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.gamemode = two ? 2 : 4;
  gm.requiredPlayers = static_cast<int>(seats->size());
  if (!takeSeatsFrom(list)) return;
  // Human opponents this device has not seen get their names and pictures as in matchmaking.
  for (std::size_t slot = 0; slot < gm.opponentsIDs.size(); ++slot) {
    const std::string& id = gm.opponentsIDs[slot];
    if (!id.empty() && !PlayerObject::isBotId(id) && gm.opponentsNames[slot] == kDefaultOpponentName)
      requestOpponentData(static_cast<int>(slot), id);
  }
  gm.resumedMatch = text;
  gm.readyPlayersCount = gm.requiredPlayers;  // they all were ready long ago
  heldMatch_.clear();
  LoadGameScene();
}

}  // namespace quorvana
