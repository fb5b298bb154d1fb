// The results window's REMATCH: the same people again, in their room at its stake. The device
// only asks and shows the answers; the server decides (72, 73 in docs/protocol.md) and the
// online manager starts the match it agreed.
#include "match/GameFinishWindowController.h"
#include "match/GameGUIController.h"
#include "match/MatchEventText.h"
#include "match/MatchRoom.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

GameFinishWindowController* resultsOf(const ObjectHandle& window) {
  GameObject* object = window.get();
  return object ? object->GetComponent<GameFinishWindowController>() : nullptr;
}

}  // namespace

bool GameGUIController::rematchOffered() const {
  const GameManager& gm = GameManager::Instance(world());
  if (gm.offlineMode || gm.passAndPlay || !referee_.refereed()) return false;
  int people = 0;
  for (const auto& player : playerObjects)
    if (!player->isBot) ++people;
  return people >= 2;
}

void GameGUIController::Rematch() {
  if (!FinishWindowActive || rematchAsked_ || !rematchOffered()) return;
  if (!raiseMatchEvent(world(), kRematchEventCode, std::int32_t{1})) return log().write("Rematch: not in the room");
  rematchAsked_ = true;
  log().write("Rematch asked");
  if (auto* results = resultsOf(GameFinishWindow)) results->rematchAsked();
}

void GameGUIController::onRematch(int eventcode, const std::string& text) {
  auto* results = resultsOf(GameFinishWindow);
  if (eventcode == kRematchStartEventCode) {
    // The online manager loads the new match; this window only says so meanwhile.
    log().write("Rematch agreed: " + text.substr(0, 300));
    if (results && results->rematchStatus) results->rematchStatus.get()->text = "Rematch!";
    return;
  }
  const auto fields = splitEventText(text);
  if (fields.size() != 2 || (fields[1] != "1" && fields[1] != "0")) return log().write("Dropped rematch answer: " + text);
  const int seat = GetPlayerPosition(fields[0]);
  if (seat < 0) return log().write("Dropped rematch answer of no player: " + fields[0]);
  if (fields[0] == myId) return;
  if (results) results->rematchAnswer(playerObjects[static_cast<std::size_t>(seat)]->name, fields[1] == "1");
}

}  // namespace quorvana
