/*
 * Drives the board through turns and judges each one as it ends. startTurn sets the current seat,
 * remembers how long the log is and hands over to the board, whose later call to SendFinishTurn
 * closes the turn and starts the next. A finish comes in through FinishedGame, which either passes
 * the turn on the same way or ends the match. With `autoTurns` off, both only record the call.
 */
#include "board/TurnCycleStandIn.h"

#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPawnController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

LudoGameController* TurnCycleStandIn::board() const {
  GameObject* object = world().findEvenInactive(LudoGameController::kObjectName);
  return object ? object->GetComponent<LudoGameController>() : nullptr;
}

// Recognises a roll by the exact log text, so rewording either line would make every turn count as
// one without a roll.
bool TurnCycleStandIn::rolledSinceTurnStart() const {
  const auto& lines = world().log().lines();
  for (std::size_t i = logAtTurnStart_; i < lines.size(); ++i)
    if (lines[i] == "Roll Dice bot" || lines[i] == "Roll Dice") return true;
  return false;
}

// Looks at all seats, not just the one on turn, and skips handles that are empty.
bool TurnCycleStandIn::somethingMoves() const {
  for (const auto& seat : GameManager::Instance(world()).playerObjects) {
    const GameObject* dice = seat->dice.get();
    const auto* roller = dice ? dice->GetComponent<GameDiceController>() : nullptr;
    const GameObject* anim = roller ? roller->diceAnim.get() : nullptr;
    if (anim && anim->activeSelf()) return true;
    for (const ObjectHandle& handle : seat->pawns) {
      const GameObject* object = handle.get();
      const auto* pawn = object ? object->GetComponent<LudoPawnController>() : nullptr;
      if (pawn && pawn->isMoving()) return true;
    }
  }
  return false;
}

// `finished` grows only when a seat finishes, so a seat beyond its end is still playing.
bool TurnCycleStandIn::isSeatActive(int playerIndex) const {
  return playerIndex >= 0 && (playerIndex >= static_cast<int>(finished.size()) || !finished[static_cast<std::size_t>(playerIndex)]);
}

// The last step comes back to `seat` itself: from 2 of 4 it tries 3, 0, 1, 2.
int TurnCycleStandIn::nextActiveAfter(int seat) const {
  const int count = static_cast<int>(GameManager::Instance(world()).playerObjects.size());
  for (int k = 1; k <= count; ++k) {
    const int next = (seat + k) % count;
    if (isSeatActive(next)) return next;
  }
  return seat;
}

void TurnCycleStandIn::startTurn(int seat) {
  auto& gm = GameManager::Instance(world());
  currentPlayerIndex = seat;
  gm.currentPlayer = gm.playerObjects[static_cast<std::size_t>(seat)];
  turnOrder.push_back(seat);
  // Taken before the board is called, so that a roll logged during those calls belongs to this
  // turn.
  logAtTurnStart_ = world().log().lines().size();
  LudoGameController* ludo = board();
  ludo->TurnStarted();
  if (gm.currentPlayer->isBot)
    ludo->BotTurn(true);
  else if (seat == gm.myPlayerIndex)
    ludo->setMyTurn();
}

void TurnCycleStandIn::SendFinishTurn() {
  ++finishTurns;
  if (!autoTurns || matchOver) return;
  // Both checks must come before startTurn, which moves the log mark and may set dice rolling.
  if (!rolledSinceTurnStart()) ++turnsWithoutRoll;
  if (somethingMoves()) ++turnsEndedMidMove;
  startTurn(nextActiveAfter(currentPlayerIndex));
}

void TurnCycleStandIn::FinishedGame(int seat) {
  ++finishedGames;
  finishers.push_back(seat);
  if (!autoTurns) return;
  if (finished.size() <= static_cast<std::size_t>(seat)) finished.resize(static_cast<std::size_t>(seat) + 1, false);
  finished[static_cast<std::size_t>(seat)] = true;
  finishingOrder.push_back(seat);
  const int count = static_cast<int>(GameManager::Instance(world()).playerObjects.size());
  std::vector<int> active;
  for (int i = 0; i < count; ++i)
    if (isSeatActive(i)) active.push_back(i);
  // If seat 2 finishes and only seat 0 remains, the order ends 2, 0.
  if (active.size() <= 1) {  // the last one playing takes the last place
    finishingOrder.insert(finishingOrder.end(), active.begin(), active.end());
    matchOver = true;
    return;
  }
  SendFinishTurn();  // a computer seat's finish ends its turn
}

}  // namespace quorvana
