// The match controller's turn cycle: who is on turn, the four occasions that move the turn on
// (the local player's turn ends, a hand-over arrives, a computer seat's turn ends, the player
// on turn leaves), the turn-timer rings and players who leave.
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "match/BoardEventText.h"
#include "match/GameGUIController.h"
#include "match/MatchRoom.h"
#include "match/PlayerAvatarController.h"
#include "match/UpdatePlayerTimer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "rules/PositionText.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {
GameDiceController* diceComponent(const PlayerObject& player) {
  GameObject* object = player.dice.get();
  return object ? object->GetComponent<GameDiceController>() : nullptr;
}
}  // namespace

void GameGUIController::setCurrentPlayerIndex(int current) {
  const int count = static_cast<int>(playerObjects.size());
  if (count == 0) return;
  GameManager& gm = GameManager::Instance(world());
  // At most one round: with nobody active the index stays on the player after `current`.
  for (int step = 0; step < count; ++step) {
    current += 1;
    currentPlayerIndex = ((current % count) + count) % count;
    gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
    const PlayerAvatarController* frame = avatarOf(currentPlayerIndex);
    if (frame && frame->Active) return;
  }
  currentPlayerIndex = (((current - count + 1) % count) + count) % count;
  gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  log().write("No active player to take the turn");
}

void GameGUIController::SetTurn() {
  log().write("SET TURN CALLED");
  if (playerObjects.empty()) return;
  GameManager& gm = GameManager::Instance(world());
  for (const auto& player : playerObjects)
    if (GameDiceController* dice = diceComponent(*player)) dice->EnableDiceShadow();
  PlayerObject& current = *playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  if (GameDiceController* dice = diceComponent(current)) dice->DisableDiceShadow();
  gm.currentPlayer = playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  if (LudoGameController* ludo = board()) ludo->TurnStarted();
  LudoPawnController* firstPawn = LudoPawnController::instance().get();
  // A computer seat is played as one even when it is this device's own seat (a device that
  // only watches computer players).
  if (current.isBot) {
    BotTurn();
    if (firstPawn) firstPawn->playerBot = false;
  } else if (playedHere(currentPlayerIndex)) {
    takeSeatForTurn(currentPlayerIndex);  // pass-and-play: the person on turn holds the device
    SetMyTurn();
    // The ring waits while the hand-over screen waits for its tap.
    if (GameObject* handOver = HandOverScreen.get(); handOver && handOver->activeSelf()) PauseTimers();
    if (firstPawn) firstPawn->playerBot = true;
  } else {
    SetOpponentTurn();
  }
  if (turnStartedListener) turnStartedListener(currentPlayerIndex);
}

void GameGUIController::SetMyTurn() {
  GameManager& gm = GameManager::Instance(world());
  gm.isMyTurn = true;
  if (IMiniGame* miniGame = gm.miniGame.get()) miniGame->setMyTurn();
  StartTimer();
}

void GameGUIController::SetOpponentTurn() {
  log().write("Opponent turn");
  if (AudioSource* sound = oppoTurnSource.get()) sound->Play();
  GameManager::Instance(world()).isMyTurn = false;
  StartTimer();
}

void GameGUIController::BotTurn() {
  if (AudioSource* sound = oppoTurnSource.get()) sound->Play();
  GameManager& gm = GameManager::Instance(world());
  gm.isMyTurn = false;
  log().write("Bot Turn");
  StartTimer();
  if (IMiniGame* miniGame = gm.miniGame.get()) miniGame->BotTurn(true);
}

void GameGUIController::SendFinishTurn() {
  if (FinishWindowActive || ActivePlayersInRoom < 2 || playerObjects.empty()) return;
  const PlayerObject& current = *playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  if (current.isBot) {
    BotDelay();
    return;
  }
  // Only a human's own device ends his turn: this device speaks for its own player alone.
  if (currentPlayerIndex != myIndex) {
    log().write("Turn end ignored: player " + std::to_string(currentPlayerIndex) + " is played on another device");
    return;
  }
  raiseMatchEvent(world(), code(NetEventCode::NextPlayerTurn), turnEndContent());
  log().write("PLAYER BEFORE: " + std::to_string(currentPlayerIndex));
  setCurrentPlayerIndex(myIndex);
  log().write("PLAYER AFTER: " + std::to_string(currentPlayerIndex) + " isbot: " +
              (playerObjects[static_cast<std::size_t>(currentPlayerIndex)]->isBot ? "True" : "False"));
  // The local dice and highlights go off before the next turn starts, so that nothing of the
  // turn just ended can touch the next one (a computer seat's first roll among them).
  if (IMiniGame* miniGame = GameManager::Instance(world()).miniGame.get()) miniGame->setOpponentTurn();
  SetTurn();
}

EventContent GameGUIController::turnEndContent() {
  if (!referee_.refereed()) return std::int32_t{myIndex};
  // The referee compares the hash with its own position and resyncs this device when they
  // differ; the hash names no board corner, so every device computes the same.
  const LudoGameController* ludo = board();
  return std::to_string(myIndex) + ";" + (ludo ? rules::hashText(rules::positionHash(ludo->boardState())) : std::string("0"));
}

void GameGUIController::requestRoll() {
  if (!referee_.refereed() || FinishWindowActive || playerObjects.empty()) return;
  const PlayerObject& current = *playerObjects[static_cast<std::size_t>(currentPlayerIndex)];
  const auto& rooms = services(world()).rooms;
  // A computer seat's rolls are asked by the room's master alone, a human's by his device.
  const bool mine = current.isBot ? rooms && rooms->isMasterClient() : currentPlayerIndex == myIndex;
  if (!mine) return;
  log().write("Roll asked for player " + std::to_string(currentPlayerIndex));
  raiseMatchEvent(world(), kRollRequestEventCode, std::int32_t{currentPlayerIndex});
}

void GameGUIController::BotDelay() {
  if (FinishWindowActive) return;
  setCurrentPlayerIndex(currentPlayerIndex);
  SetTurn();
}

void GameGUIController::onNextPlayerTurn(int i) {
  const PlayerAvatarController* frame = avatarOf(i);
  if (!frame || frame->hasLeft()) return;
  if (i != currentPlayerIndex || FinishWindowActive) {
    log().write("Hand-over of player " + std::to_string(i) + " ignored: player " + std::to_string(currentPlayerIndex) +
                " is on turn");
    return;
  }
  // The server passed this device's own turn (its clock ran out): the dice and highlights go
  // off first, as at the device's own turn end.
  if (i == myIndex && AllPlayersReady)
    if (IMiniGame* miniGame = GameManager::Instance(world()).miniGame.get()) miniGame->setOpponentTurn();
  setCurrentPlayerIndex(i);
  // Before everyone is ready the index moves, and the first turn starts from there.
  if (AllPlayersReady) SetTurn();
}

// ---------------------------------------------------------------- rings

UpdatePlayerTimer* GameGUIController::ringOf(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= static_cast<int>(playerObjects.size())) return nullptr;
  GameObject* ring = playerObjects[static_cast<std::size_t>(playerIndex)]->timer.get();
  return ring ? ring->GetComponent<UpdatePlayerTimer>() : nullptr;
}

void GameGUIController::StartTimer() {
  for (int p = 0; p < static_cast<int>(playerObjects.size()); ++p)
    if (GameObject* ring = playerObjects[static_cast<std::size_t>(p)]->timer.get()) ring->SetActive(p == currentPlayerIndex);
}

void GameGUIController::restartTimer() {
  if (UpdatePlayerTimer* ring = ringOf(currentPlayerIndex)) ring->restartTimer();
}

void GameGUIController::PauseTimers() {
  if (UpdatePlayerTimer* ring = ringOf(currentPlayerIndex)) ring->Pause();
}

void GameGUIController::StopTimers() {
  for (const auto& player : playerObjects)
    if (GameObject* ring = player->timer.get()) ring->SetActive(false);
}

// ---------------------------------------------------------------- players who leave

void GameGUIController::OnRoomPlayerLeft(const RoomPlayer& player) {
  log().write("Player disconnected: " + player.name);
  const int index = GetPlayerPosition(player.name);
  if (index < 0 || index == myIndex || !setupDone_) {
    CheckPlayersIfShouldFinishGame();
    return;
  }
  // Applied after whatever of his is still to be applied here.
  enqueue(index, SeatEvent{SeatEvent::Kind::Left, {}, player.actorNumber});
}

void GameGUIController::setPlayerDisconnected(int i) {
  PlayerAvatarController* frame = avatarOf(i);
  if (!frame || FinishWindowActive) return;
  // A departed seat no longer holds up the readiness wait (everyoneReady counts it), so
  // nothing is taken off the number required: every seat counts once, ready or gone.
  if (!frame->finished && frame->Active) ActivePlayersInRoom -= 1;
  log().write("Active players: " + std::to_string(ActivePlayersInRoom));
  if (currentPlayerIndex == i && ActivePlayersInRoom > 1) {
    setCurrentPlayerIndex(i);
    if (AllPlayersReady) SetTurn();
  }
  log().write("za petla");
  const bool hadFinished = frame->finished;
  frame->PlayerLeftRoom();
  PlayerObject& player = *playerObjects[static_cast<std::size_t>(i)];
  if (GameObject* dice = player.dice.get()) dice->SetActive(false);
  if (hadFinished) return;
  for (const auto& pawn : player.pawns)
    if (GameObject* object = pawn.get())
      if (auto* controller = object->GetComponent<LudoPawnController>()) controller->GoToInitPosition(false);
}

bool GameGUIController::isSeatActive(int playerIndex) const {
  const PlayerAvatarController* frame = avatarOf(playerIndex);
  return frame && frame->Active;
}

void GameGUIController::RaiseBoardEvent(const BoardEvent& event) {
  raiseMatchEvent(world(), static_cast<int>(codeOf(event)), boardEventText(event));
}

std::optional<BoardEvent> GameGUIController::readBoardEvent(int code, const std::string& text, std::string& why) const {
  return quorvana::readBoardEvent(code, text, why);
}

void GameGUIController::PlayMyTurnSound() {
  if (AudioSource* sound = myTurnSource.get()) sound->Play();
}

}  // namespace quorvana
