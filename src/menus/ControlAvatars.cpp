/*
 * Fills and empties the opponent seats while a match is being gathered, and decides on the master
 * client whether to wait for more players or start. Awake registers the screen in GameManager,
 * where findControlAvatars looks it up. reset() picks requiredPlayers from the game type and
 * forgets the counted seats, so it has to run before the joins of a new room arrive. PlayerJoined
 * and PlayerDisconnected then move GameManager's currentPlayersCount together with counted_ and
 * countedFor_. Scene handles may be empty; the small helpers skip those, so a scene without some
 * of the objects still works.
 */
#include "menus/ControlAvatars.h"

#include "online/OnlineManager.h"
#include "platform/core/DeviceShell.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"
#include "state/StaticStrings.h"
#include "wallet/WalletReports.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

// An index outside the list gives a shared empty handle instead of reading past the end, so loops
// over kSeats may run on lists the scene filled with fewer entries. The returned reference stays
// valid because that handle is static.
const ObjectHandle& at(const std::vector<ObjectHandle>& list, int index) {
  static const ObjectHandle none;
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : none;
}

void play(const Ref<AudioSource>& sound) {
  if (AudioSource* source = sound.get()) source->Play();
}

}  // namespace

// Gives nullptr while no screen is registered.
ControlAvatars* findControlAvatars(World& world) {
  // Only a ControlAvatars registers itself there.
  return static_cast<ControlAvatars*>(GameManager::Instance(world).controlAvatars.get());
}

void ControlAvatars::Awake() {
  GameManager::Instance(world()).controlAvatars = this;
  audioSources.clear();
  for (AudioSource* source : gameObject().GetComponentsInChildren<AudioSource>()) audioSources.emplace_back(source);
}

// The registry holds the SeatsView part of the object, so the comparison is made on that base. It
// is cleared only while it still names this screen; another screen that has registered since then
// keeps its place.
void ControlAvatars::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  if (gm.controlAvatars.get() == static_cast<SeatsView*>(this)) gm.controlAvatars.reset();
}

// True for the player who created the private room; someone who entered by code has JoinedByID set
// and counts as a guest.
bool ControlAvatars::privateOfMine() const {
  const GameManager& gm = GameManager::Instance(world());
  return gm.type == MyGameType::Private && !gm.JoinedByID;
}

void ControlAvatars::reset() {
  GameManager& gm = GameManager::Instance(world());
  setStartButtonClickable(false);
  setActive(startButtonPrivate, privateOfMine());  // only the host of a private room starts by hand
  // The host of a private room gets the long background limit, other games the normal one. The log
  // texts are fixed words and do not follow the constants.
  if (auto rooms = services(world()).rooms) {
    if (privateOfMine()) {
      log().write("Timeout infinity");
      rooms->setKeepAliveInBackground(StaticStrings::disconnectTimeoutLong);
    } else {
      log().write("Timeout 0.2s");
      rooms->setKeepAliveInBackground(StaticStrings::disconnectTimeout);
    }
  }
  switch (gm.type) {
    case MyGameType::TwoPlayer: gm.requiredPlayers = 2; break;
    case MyGameType::FourPlayer: gm.requiredPlayers = StaticStrings::isFourPlayerModeEnabled ? 4 : 2; break;
    case MyGameType::Tournament: gm.requiredPlayers = 2; break;
    // A private room holds up to four: keeping the last game's two would shut invited
    // friends out.
    case MyGameType::Private: gm.requiredPlayers = 4; break;
  }
  setActive(RoomIDObject, false);
  if (privateOfMine()) {
    setActive(RoomIDObject, true);
    if (Text* label = RoomIDText.get()) label->text = "Fetching...";
  }
  setActive(CancelButton, false);
  for (int seat = 0; seat < kSeats; ++seat) {
    setActive(at(InviteToJoinButtons, seat), privateOfMine());
    setActive(at(OppoAvatar, seat), false);
    setActive(at(OppoCpuMarks, seat), false);
  }
  // Runs after the loop above because it overrides it: in a private room that loop has just shown
  // the invite buttons of seats 1 and 2, and without four-player mode only seat 0 may keep its
  // button.
  if (!StaticStrings::isFourPlayerModeEnabled)
    for (int seat = 1; seat <= 2; ++seat) {
      setActive(at(OppoAvatar, seat), false);
      setActive(at(InviteToJoinButtons, seat), false);
    }
  setActive(matchPlayersCanvas, true);
  // A game of two has one opponent, at seat 0, so the progress bars of seats 1 and 2 go.
  if (gm.requiredPlayers == 2)
    for (int seat = 1; seat < kSeats; ++seat) setActive(at(OppoProgressBar, seat), false);
  clearCountedSeats();
}

void ControlAvatars::updateRoomID(const std::string& id) {
  GameManager::Instance(world()).privateRoomID = id;
  if (Text* label = RoomIDText.get()) label->text = id;
}

// reset() hides the button again for the next room; outside private games this call changes
// nothing.
void ControlAvatars::setCancelButton() {
  if (GameManager::Instance(world()).type == MyGameType::Private) setActive(CancelButton, true);
}

// Seats a player, then lets the master client act on the new count. With requiredPlayers 4, a join
// that raises the count from 2 to 3 calls WaitForNewPlayer, and the one that raises it to 4 calls
// StartGame.
void ControlAvatars::PlayerJoined(int index, const std::string& playerId) {
  GameManager& gm = GameManager::Instance(world());
  log().write("PLAYJOINED");
  if (index < 0 || index >= kSeats || static_cast<std::size_t>(index) >= gm.opponentsIDs.size()) return;
  const auto slot = static_cast<std::size_t>(index);
  // Only the player the slot holds now is seated, and each seat is counted once.
  if (gm.opponentsIDs[slot] != playerId || (counted_[slot] && countedFor_[slot] == playerId)) return;
  // A slot that is already counted but now holds another id is a replacement: the picture and
  // marks below are redrawn while the count stays as it was.
  if (!counted_[slot]) gm.currentPlayersCount += 1;
  counted_[slot] = true;
  countedFor_[slot] = playerId;
  play(playerJoin);
  setActive(at(InviteToJoinButtons, index), false);
  setActive(at(OppoAvatar, index), true);
  setActive(at(OppoCpuMarks, index), PlayerObject::isBotId(playerId));
  if (slot < gm.opponentsAvatars.size() && !gm.opponentsAvatars[slot].empty() && slot < OppoAvatarImage.size())
    if (Image* image = OppoAvatarImage[slot].get()) image->sprite = gm.opponentsAvatars[slot];
  log().write("Current players count: " + std::to_string(gm.currentPlayersCount));
  OnlineManager* online = findOnlineManager(world());
  auto rooms = services(world()).rooms;
  // Only the master client goes on, so the other devices in the room update their seats without
  // also asking for a start.
  if (!online || !rooms || !rooms->isMasterClient()) return;
  if (gm.currentPlayersCount < gm.requiredPlayers) {
    online->WaitForNewPlayer();
    log().write("INVOKE PLAYJOINED");
  } else {
    online->StartGame();
  }
}

// Empties the slot's id, name and picture as well as its display. With the id gone, a late
// PlayerJoined for the player who left no longer matches the slot and is turned away.
void ControlAvatars::PlayerDisconnected(int index) {
  GameManager& gm = GameManager::Instance(world());
  if (index < 0 || index >= kSeats) return;
  const auto slot = static_cast<std::size_t>(index);
  play(playerLeft);
  // A slot that was never counted must not lower the count, or the room would seem emptier than it
  // is and the start would come too late.
  if (counted_[slot]) {
    counted_[slot] = false;
    countedFor_[slot].clear();
    gm.currentPlayersCount -= 1;
  }
  if (slot < gm.opponentsIDs.size()) gm.opponentsIDs[slot].clear();
  if (slot < gm.opponentsNames.size()) gm.opponentsNames[slot].clear();
  if (slot < gm.opponentsAvatars.size()) gm.opponentsAvatars[slot] = Picture{};
  if (privateOfMine()) setActive(at(InviteToJoinButtons, index), true);
  setActive(at(OppoAvatar, index), false);
  setActive(at(OppoCpuMarks, index), false);
  log().write("Current players count: " + std::to_string(gm.currentPlayersCount));
}

void ControlAvatars::ShowJoinFailed(const std::string& message) {
  log().write("Join failed: " + message);
  setActive(FailedToJoinRoomWindow, true);
}

// Changes only whether the button reacts; reset() decides whether it is visible.
void ControlAvatars::setStartButtonClickable(bool clickable) {
  if (GameObject* object = startButtonPrivate.get())
    if (auto* button = object->GetComponent<Button>()) button->interactable = clickable;
}

bool ControlAvatars::startButtonClickable() const {
  GameObject* object = startButtonPrivate.get();
  auto* button = object ? object->GetComponent<Button>() : nullptr;
  return button && button->interactable;
}

void ControlAvatars::CancelWaitingForPlayer() {
  reportLeave(world(), Ref<Component>(this), GameManager::Instance(world()).gamemode);
  if (OnlineManager* online = findOnlineManager(world())) online->leaveRoom();
  setActive(matchPlayersCanvas, false);  // back to the menu the player came from
}

// Hiding the button prevents a second press during the three seconds before cancelGameInvoke
// decides whether the cancel still holds.
void ControlAvatars::cancelMatching() {
  setActive(cancelGameButton, false);
  Invoke("cancelGameInvoke", 3.0, [this] { cancelGameInvoke(); });
}

// Someone may have joined during the delay. A room of 2 leaves 1 other player, so the cancel is
// dropped and the match goes on; a room of 1 leaves 0 and is closed. The clamp turns a count of 0,
// which would give -1, into 0.
void ControlAvatars::cancelGameInvoke() {
  OnlineManager* online = findOnlineManager(world());
  const int others = online ? std::max(0, online->roomPlayerCount() - 1) : 0;
  log().write("Length: " + std::to_string(others));
  if (others > 0) return;
  if (online) online->leaveRoom();
  setActive(matchPlayersCanvas, false);
  if (auto rooms = services(world()).rooms) rooms->setKeepAliveInBackground(StaticStrings::disconnectTimeoutLong);
  log().write("Timeout 2");
}

void ControlAvatars::StartGamePrivate() {
  if (OnlineManager* online = findOnlineManager(world())) online->StartGame();
}

void ControlAvatars::ShareCode() {
  const std::string code = RoomIDText ? RoomIDText->text : std::string();
  const std::string text = std::string(StaticStrings::SharePrivateLinkMessage) + " " + code + "\n\n" +
                           StaticStrings::SharePrivateLinkMessage2 + " " +
                           serviceSetting("STORE_PAGE", "https://store.example/details?id=") + StaticStrings::AndroidPackageName;
  log().write("Share via: " + text);
  world().single<DeviceShell>().share("Share via", text);
}

void ControlAvatars::hideLongTimeMessage() { setActive(longTimeMessage, false); }

void ControlAvatars::hideMessageBubble() {
  if (GameObject* bubble = messageBubble.get()) bubble->SetActive(false);
}

// A call that comes while the screen is hidden is dropped, so the message is not already showing
// when the screen opens again.
void ControlAvatars::showLongTimeMessage() {
  if (gameObject().activeInHierarchy()) setActive(longTimeMessage, true);
}

}  // namespace quorvana
