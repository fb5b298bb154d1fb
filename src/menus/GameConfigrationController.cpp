/*
 * Turns the player's choice of variant, stake and waiting into GameManager fields and starts the
 * match from them. OnEnable expects gm.type to be set already, connects the toggles and resets
 * stake and mode; OnDisable disconnects them and restores the display. The stake buttons move
 * currentBidIndex, and UpdateBid carries it to the label, the buttons and payoutCoins. startGame
 * reads those GameManager fields rather than the widgets, so it also works when called without the
 * screen being opened.
 */
#include "menus/GameConfigrationController.h"

#include "menus/SetMyData.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/HttpClient.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

// The stored choice is found under this exact text; with another key OnEnable would read the
// default 0 and stop waiting for people.
constexpr const char* kWaitForHumansPref = "WaitForHumans";

Toggle* toggleOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<Toggle>() : nullptr;
}

void setInteractable(const ObjectHandle& handle, bool on) {
  if (GameObject* object = handle.get())
    if (auto* button = object->GetComponent<Button>()) button->interactable = on;
}

}  // namespace

void GameConfigrationController::OnEnable() {
  GameManager& gm = GameManager::Instance(world());
  Ref<GameConfigrationController> self(this);
  // Pairs each toggle with the mode at the same position and stops at the shorter list. The
  // listener holds a Ref, so a call after the screen is gone does nothing.
  for (std::size_t i = 0; i < Toggles.size() && i < modes.size(); ++i)
    if (Toggle* toggle = toggleOf(Toggles[i])) {
      const MyGameMode mode = modes[i];
      toggle->onValueChanged.push_back([self, mode](bool on) {
        if (GameConfigrationController* screen = self.get()) screen->ChangeGameMode(on, mode);
      });
    }
  currentBidIndex = 0;
  UpdateBid(true);
  if (!Toggles.empty())
    if (Toggle* first = toggleOf(Toggles[0])) first->setIsOn(true);
  // Set directly, so the mode is right even if switching the first toggle on reported no change.
  gm.mode = MyGameMode::Classic;
  gm.waitForHumans = prefs(world()).GetInt(kWaitForHumansPref, 0) == 1;
  if (GameObject* wait = waitForPeopleButton.get()) wait->SetActive(gm.type == MyGameType::TwoPlayer || gm.type == MyGameType::FourPlayer);
  showWaitForPeople();
  Text* title = TitleText.get();
  switch (gm.type) {
    case MyGameType::TwoPlayer: if (title) title->text = "Two Players"; break;
    case MyGameType::FourPlayer: if (title) title->text = "Four Players"; break;
    case MyGameType::Private:
      if (title) title->text = "Private Room";
      if (GameObject* join = privateRoomJoin.get()) join->SetActive(true);
      break;
    case MyGameType::Tournament: if (title) title->text = "Tournament Room"; break;
  }
}

// Listeners are cleared before the toggles are reset; otherwise the reset could report Classic and
// overwrite the mode of a match just being started. UpdateBid(false) spares payoutCoins for the
// same reason: only the display returns to the first stake.
void GameConfigrationController::OnDisable() {
  for (const auto& handle : Toggles)
    if (Toggle* toggle = toggleOf(handle)) toggle->onValueChanged.clear();
  if (GameObject* join = privateRoomJoin.get()) join->SetActive(false);
  currentBidIndex = 0;
  UpdateBid(false);
  for (std::size_t i = 0; i < Toggles.size() && i < 3; ++i)
    if (Toggle* toggle = toggleOf(Toggles[i])) toggle->setIsOn(i == 0);
}

void GameConfigrationController::IncreaseBid() {
  if (currentBidIndex < static_cast<int>(StaticStrings::bidValues.size()) - 1) {
    ++currentBidIndex;
    UpdateBid(true);
  }
}

void GameConfigrationController::DecreaseBid() {
  if (currentBidIndex > 0) {
    --currentBidIndex;
    UpdateBid(true);
  }
}

// currentBidIndex must lie inside the stake table, which the two stake buttons ensure. With five
// stakes, index 0 disables minus and index 4 disables plus.
void GameConfigrationController::UpdateBid(bool changeBidInGM) {
  const auto i = static_cast<std::size_t>(currentBidIndex);
  if (Text* text = bidText.get()) text->text = StaticStrings::bidValuesStrings[i];
  if (changeBidInGM) GameManager::Instance(world()).payoutCoins = StaticStrings::bidValues[i];
  setInteractable(MinusButton, currentBidIndex != 0);
  setInteractable(PlusButton, currentBidIndex != static_cast<int>(StaticStrings::bidValues.size()) - 1);
}

// Only a toggle switched on counts. Moving from one variant to another may also report the old one
// going off, and ignoring that makes the order of the two reports irrelevant.
void GameConfigrationController::ChangeGameMode(bool isActive, MyGameMode mode) {
  if (isActive) GameManager::Instance(world()).mode = mode;
}

// Marks this player as the room's creator, so startGame creates a room instead of taking it as
// joined by code.
void GameConfigrationController::setCreatedProvateRoom() { GameManager::Instance(world()).JoinedByID = false; }

void GameConfigrationController::HideThisScreen() { gameObject().SetActive(false); }

void GameConfigrationController::toggleWaitForPeople() {
  GameManager& gm = GameManager::Instance(world());
  gm.waitForHumans = !gm.waitForHumans;
  prefs(world()).SetInt(kWaitForHumansPref, gm.waitForHumans ? 1 : 0);
  showWaitForPeople();
}

void GameConfigrationController::showWaitForPeople() {
  if (Text* text = waitForPeopleText.get())
    text->text = GameManager::Instance(world()).waitForHumans ? "WAIT FOR PEOPLE: UP TO 60 S" : "WAIT FOR PEOPLE: NO";
}

// Coins equal to the stake are enough: 100 coins pay a stake of 100, 99 open the dialog and
// nothing is started. A private game then opens the matchmaking screen here, after asking for a
// room only if this player is its host; a public game leaves everything further to
// startRandomGame.
void GameConfigrationController::startGame() {
  GameManager& gm = GameManager::Instance(world());
  if (gm.myPlayerData.GetCoins() < gm.payoutCoins) {
    if (GameObject* dialog = gm.dialog.get()) dialog->SetActive(true);
    return;
  }
  // The stake goes to the wallet once, from match setup, never from here.
  log().write("Game Mode is:- " + std::to_string(gm.gamemode));
  OnlineManager* online = findOnlineManager(world());
  if (gm.type == MyGameType::Private) {
    if (!gm.JoinedByID) {
      log().write("Joined and created");
      if (online) online->CreatePrivateRoom();
    } else {
      log().write("Joined by id!");
    }
    if (GameObject* root = gm.matchPlayerObject.get())
      if (auto* screen = root->GetComponent<SetMyData>()) screen->MatchPlayer();
    return;
  }
  if (online) online->startRandomGame();
}

}  // namespace quorvana
