/*
 * Joins a private room by a typed code. Update polls the input field and passes changes to
 * onValueChanged, which unlocks the join button once the code is long enough. JoinByRoomID then
 * finds the room in the lobby list, checks its stake and the player's coins, writes stake, variant
 * and join flag into the shared GameManager, and asks the connection to join. Only when that
 * request is accepted does the dialog close and the configuration screen start the game.
 */
#include "menus/PrivateCodeDialog.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "menus/GameConfigrationController.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/RoomConnection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "state/Enums.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

Text* textOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<Text>() : nullptr;
}

// The stake of a lobby room: its "pc", and only when it is one of the offered stakes (the room
// service takes any number; a room made by another program may hold anything).
std::optional<int> offeredStake(const LobbyRoom& room) {
  auto it = room.properties.find("pc");
  if (it == room.properties.end()) return std::nullopt;
  // A "pc" of another type than 32-bit integer gives a null pointer here, so the room counts as
  // having no stake instead of raising an exception.
  const auto* value = std::get_if<std::int32_t>(&it->second);
  if (!value) return std::nullopt;
  const auto& stakes = StaticStrings::bidValues;
  if (std::find(stakes.begin(), stakes.end(), *value) == stakes.end()) return std::nullopt;
  return *value;
}

// The variant a lobby room is played with ("v"), if it names one.
std::optional<MyGameMode> roomVariant(const LobbyRoom& room) {
  auto it = room.properties.find("v");
  // A missing "v", one that is not a string, and a name gameModeFromString does not know all end
  // as no variant.
  const auto* name = it != room.properties.end() ? std::get_if<std::string>(&it->second) : nullptr;
  return name ? gameModeFromString(*name) : std::nullopt;
}

}  // namespace

void EnterPrivateCodeDialogController::OnEnable() {
  if (Text* field = textOf(inputField)) field->text.clear();
  // Matches the field just cleared, so the next Update sees no change and the hint stays hidden
  // until the player types.
  seen_.clear();
  setActive(confirmationText, false);
  if (GameObject* join = joinButton.get())
    if (auto* button = join->GetComponent<Button>()) button->interactable = false;
}

void EnterPrivateCodeDialogController::Update() {
  const Text* field = textOf(inputField);
  const std::string now = field ? field->text : std::string();
  // Comparing with the last seen text limits the button and hint work to real changes; typing and
  // deleting are both noticed this way.
  if (now == seen_) return;
  seen_ = now;
  onValueChanged();
}

void EnterPrivateCodeDialogController::onValueChanged() {
  const Text* field = textOf(inputField);
  // Only the length is checked: 7 characters keep the hint up and the button locked, 8 or more
  // unlock it. Whether the code names a room is settled in JoinByRoomID.
  const bool complete = field && field->text.size() >= kCodeLength;
  setActive(confirmationText, !complete);
  if (GameObject* join = joinButton.get())
    if (auto* button = join->GetComponent<Button>()) button->interactable = complete;
}

void EnterPrivateCodeDialogController::JoinByRoomID() {
  GameManager& gm = GameManager::Instance(world());
  const int stakeBefore = gm.payoutCoins;
  const bool joinedBefore = gm.JoinedByID;
  const Text* field = textOf(inputField);
  const std::string code = field ? field->text : std::string();
  OnlineManager* online = findOnlineManager(world());
  RoomConnection* rooms = online ? online->connection() : nullptr;
  // Gives the reference below something lasting to bind to when there is no online manager or
  // connection; that case then runs through the same not-found path as an empty lobby.
  static const std::vector<LobbyRoom> kNone;
  const std::vector<LobbyRoom>& list = rooms ? rooms->lobbyRooms() : kNone;
  log().write("Rooms count: " + std::to_string(list.size()));
  if (list.empty()) log().write("no rooms!");
  const auto found = std::find_if(list.begin(), list.end(), [&](const LobbyRoom& r) { return r.name == code; });
  // An unknown code and a room without an offered stake both leave this empty, so one branch
  // handles them and the log tells them apart.
  const std::optional<int> stake = found != list.end() ? offeredStake(*found) : std::nullopt;
  if (!stake) {
    if (found != list.end()) log().write("Room " + code + " has no offered stake");
    gm.payoutCoins = stakeBefore;
    gm.JoinedByID = joinedBefore;
    setActive(failedDialog, true);
    return;
  }
  // Coins equal to the stake are enough: 50 coins pass for a stake of 50, 49 show the coins
  // dialog.
  if (gm.myPlayerData.GetCoins() < *stake) {
    gm.payoutCoins = stakeBefore;
    gm.JoinedByID = joinedBefore;
    setActive(gm.dialog, true);
    return;
  }
  gm.JoinedByID = true;
  gm.payoutCoins = *stake;  // the match setup reports it to the wallet, once
  // The host's variant, listed with the room (a room without one plays Classic, as its host did).
  gm.mode = roomVariant(*found).value_or(MyGameMode::Classic);
  // The pointer needs no check here: a stake was found, so the list had a room and came from a
  // real connection. A refused request puts the stake and join flag back and leaves the dialog
  // open.
  if (!rooms->joinRoom(code)) {
    log().write("Join room not possible now");
    gm.payoutCoins = stakeBefore;
    gm.JoinedByID = joinedBefore;
    return;
  }
  gameObject().SetActive(false);
  if (GameObject* config = GameConfiguration.get())
    if (auto* screen = config->GetComponent<GameConfigrationController>()) screen->startGame();
}

}  // namespace quorvana
