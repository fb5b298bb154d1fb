// The match controller's pass-and-play: several people share this device, each playing his own
// seat when its turn comes. The device's "me" (myIndex, myId) follows the person on turn, so
// the turn cycle, the dice, the ring and the finish work for him as for a device's own player;
// between two people a hand-over screen ("Green's turn — tap to roll") covers the board until
// the next one taps, which rolls his dice. Computers are played here as everywhere.
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "match/GameGUIController.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

// The yards' colours, by board corner: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right.
constexpr const char* kCornerColours[] = {"Green", "Red", "Blue", "Yellow"};

}  // namespace

bool GameGUIController::playedHere(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return false;
  if (playerIndex == myIndex) return true;
  return GameManager::Instance(world()).passAndPlay && !playerObjects[static_cast<std::size_t>(playerIndex)]->isBot;
}

std::string GameGUIController::cornerColourOf(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return {};
  const ObjectHandle& frame = playerObjects[static_cast<std::size_t>(playerIndex)]->AvatarObject;
  for (std::size_t q = 0; q < Players.size() && q < std::size(kCornerColours); ++q)
    if (Players[q] == frame) return kCornerColours[q];
  return {};
}

void GameGUIController::seatPeopleHere() {
  if (!GameManager::Instance(world()).passAndPlay) return;
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    PlayerObject& player = *playerObjects[static_cast<std::size_t>(p)];
    if (player.isBot) continue;
    player.name = cornerColourOf(p);
    if (PlayerAvatarController* frame = avatarOf(p))
      if (Text* name = frame->Name.get()) name->text = player.name;
    if (GameObject* dice = player.dice.get())
      if (auto* own = dice->GetComponent<GameDiceController>()) own->isMyDice = true;
    if (UpdatePlayerTimer* ring = ringOf(p)) ring->myTimer = true;
  }
}

void GameGUIController::takeSeatForTurn(int playerIndex) {
  GameManager& gm = GameManager::Instance(world());
  if (!gm.passAndPlay) return;
  const PlayerObject& player = *playerObjects[static_cast<std::size_t>(playerIndex)];
  myIndex = playerIndex;
  myId = player.id;
  gm.myPlayerIndex = playerIndex;
  iFinished = false;  // a person who finished has no turns left
  const bool handOver = lastPersonHere_ >= 0 && lastPersonHere_ != playerIndex;
  lastPersonHere_ = playerIndex;
  if (!handOver) return;
  log().write("Hand-over to " + player.name);
  if (Text* text = HandOverText.get()) text->text = player.name + "'s turn — tap to roll";
  if (GameObject* screen = HandOverScreen.get()) screen->SetActive(true);
}

void GameGUIController::HandOverTapped() {
  GameObject* screen = HandOverScreen.get();
  if (!screen || !screen->activeSelf()) return;
  screen->SetActive(false);
  if (FinishWindowActive || !playedHere(currentPlayerIndex)) return;
  GameObject* object = playerObjects[static_cast<std::size_t>(currentPlayerIndex)]->dice.get();
  if (auto* dice = object ? object->GetComponent<GameDiceController>() : nullptr) dice->RollDice();
}

bool GameGUIController::finishPassAndPlayIfDecided() {
  if (!GameManager::Instance(world()).passAndPlay || ActivePlayersInRoom > 1) return false;
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p) {
    PlayerAvatarController* frame = avatarOf(p);
    if (!frame || !frame->Active || frame->finished) continue;
    frame->finished = true;
    frame->setPositionSprite(static_cast<int>(playersFinished.size()) + 1);
    playersFinished.push_back(playerObjects[static_cast<std::size_t>(p)]);
    if (finishListener) finishListener(p);
  }
  if (GameObject* screen = HandOverScreen.get()) screen->SetActive(false);
  StopAndFinishGame();
  return true;
}

}  // namespace quorvana
