/*
 * Shows an invitation to a private room and, once accepted, takes the player there.
 * showInvitationDialog stores the sender, room and stake, and hideDialog receives the answer and
 * prepares GameManager for the private game. A player who is in no room joins at once. One who is
 * in a room has to leave it first, and Update then polls until the connection is back at the
 * master server and joins from there. The leftRoom and Joined flags carry that wait between
 * frames.
 */
#include "menus/InvitationDialog.h"

#include <algorithm>

#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/RoomConnection.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

}  // namespace

void ChatPresenceListener::Start() { GameManager::Instance(world()).invitationDialog = gameObject().handle(); }

void ChatPresenceListener::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // Cleared only if it still names this object, so another dialog's registration survives.
  if (gm.invitationDialog == gameObject().handle()) gm.invitationDialog = {};
}

bool ChatPresenceListener::shown() const {
  GameObject* window = dialogWindow.get();
  return window && window->activeSelf();
}

void ChatPresenceListener::showInvitationDialog(const PrivateInvitation& invitation) {
  // A nonzero setting means that invitations are switched off.
  if (prefs(world()).GetInt(StaticStrings::PrivateRoomKey, 0) != 0) {
    log().write("Invitations OFF");
    return;
  }
  // Resetting both flags drops a join still pending from an earlier invitation, which would
  // otherwise go to the new room without the player's consent.
  leftRoom = false;
  Joined = false;
  stake = invitation.stake;
  if (Text* coins = payoutCoinsText.get()) coins->text = std::to_string(stake);
  setActive(rejectButton, true);
  setActive(acceptButton, true);
  setActive(okButton, false);
  senderID = invitation.senderId;
  senderName = invitation.senderName;
  roomName = invitation.room;
  type = "invited";
  if (Text* line = text.get()) line->text = senderName + " invite you to private room.";
  log().write("Invitation from " + senderID + " (" + senderName + ") to room " + roomName);
  setActive(dialogWindow, true);
}

void ChatPresenceListener::hideDialog(const std::string& answer) {
  setActive(dialogWindow, false);
  if (answer != "accepted") return;
  const auto& stakes = StaticStrings::bidValues;
  // The stake comes with the invitation, so it is accepted only if it is in the table. The check
  // precedes the registry writes, so a dropped invitation leaves them untouched.
  if (std::find(stakes.begin(), stakes.end(), stake) == stakes.end()) {
    log().write("Invitation dropped: the stake " + std::to_string(stake) + " is not offered");
    return;
  }
  GameManager& gm = GameManager::Instance(world());
  gm.type = MyGameType::Private;
  gm.gamemode = 5;
  gm.requiredPlayers = 4;
  gm.offlineMode = false;
  gm.JoinedByID = true;
  gm.payoutCoins = stake;
  auto rooms = services(world()).rooms;
  if (rooms && rooms->inRoom()) {
    // Joining has to wait until the current room is left; Update takes over from here.
    leftRoom = true;
    if (OnlineManager* online = findOnlineManager(world())) online->leaveRoom();
    return;
  }
  JoinRoom(answer);
}

void ChatPresenceListener::Update() {
  // Back at the master server after leaving the room the player waited in: join the invited one.
  if (!leftRoom || Joined) return;
  OnlineManager* online = findOnlineManager(world());
  auto rooms = services(world()).rooms;
  if (!online || !rooms || rooms->inRoom() || !online->isInMaster) return;
  // Set before the attempt, so a join that fails is not repeated on every frame.
  Joined = true;
  JoinRoom("accepted");
}

void ChatPresenceListener::JoinRoom(const std::string& answer) {
  if (answer != "accepted") return;
  log().write("Trying to join room: " + roomName);
  GameManager& gm = GameManager::Instance(world());
  // payoutCoins already holds the invitation's stake, written by hideDialog.
  if (gm.myPlayerData.GetCoins() < gm.payoutCoins) {
    setActive(gm.dialog, true);
    return;
  }
  OnlineManager* online = findOnlineManager(world());
  RoomConnection* room = online ? online->connection() : nullptr;
  if (!room || !room->joinRoom(roomName)) {
    log().write("Join room not possible now");
    return;
  }
  log().write("Joined by id!");
  // The match screen opens only after joinRoom has returned true.
  if (GameObject* root = gm.matchPlayerObject.get())
    if (auto* screen = root->GetComponent<MatchmakingScreenView>()) screen->MatchPlayer();
}

}  // namespace quorvana
