// The online manager's room-level events: the start of the match, the computer fill-in and
// the readiness count. The start events and the fill-in count only from the room's current
// master client; every other code is the match's.
#include "match/MatchRoom.h"
#include "match/ReadyToPlayRecord.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"

namespace quorvana {

void OnlineManager::OnEvent(int eventcode, const EventContent& content, int senderid) {
  log().write("Received event: " + std::to_string(eventcode) + " Sender ID: " + std::to_string(senderid));
  RoomService* service = rooms();
  if (!service) return;
  GameManager& gm = GameManager::Instance(world());
  const bool fromMaster = senderid == service->masterActorNumber();
  switch (eventcode) {
    case code(NetEventCode::BeginPrivateGame):
    case code(NetEventCode::StartGame):
      if (!fromMaster) {
        log().write("Start ignored: not from the master client");
        return;
      }
      if (!gm.gameSceneStarted)
        if (const auto* seats = std::get_if<std::string>(&content)) takeSeatsFrom(*seats);
      LoadGameScene();
      return;
    case code(NetEventCode::StartWithBots):
      if (senderid == service->localActorNumber()) return;
      if (!fromMaster) {
        log().write("Computer fill-in ignored: not from the master client");
        return;
      }
      LoadBots();
      return;
    case kResumeEventCode:
      if (senderid != kServerActor) return;
      if (const auto* text = std::get_if<std::string>(&content)) onResume(*text);
      return;
    case kStakeBookedEventCode:
      // Kept for the match scene, which may not be there yet to hear it.
      if (const auto* text = std::get_if<std::string>(&content); text && senderid == kServerActor) gm.bookedStakeText = *text;
      return;
    case kRematchStartEventCode:
      if (senderid != kServerActor) return log().write("Rematch start ignored: not from the server");
      if (const auto* agreed = std::get_if<std::string>(&content)) startRematch(*agreed);
      return;
    case code(NetEventCode::ReadyToPlay):
      gm.readyPlayersCount += 1;
      readyToPlayRecord(world()).note(service->roomName(), roomNameOfActor(world(), senderid));
      return;
    default: return;
  }
}

}  // namespace quorvana
