/*
 * Plays the bot's own seat by tapping the dice or a highlighted pawn after a random pause.
 * BotPlayer::play is called frame after frame and keeps only the two due times between calls, with
 * a negative value meaning that no tap is planned. The dice goes before the pawns, and choosePawn
 * ranks the pawns afresh on each look.
 */
#include "app/bot/BotPlayer.h"

#include "board/GameDiceController.h"
#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "state/PlayerObject.h"

namespace quorvana::bot {
namespace {

Button* tappable(GameObject* object) {
  if (!object || !object->activeInHierarchy()) return nullptr;
  Button* button = object->GetComponent<Button>();
  return button && button->interactable ? button : nullptr;
}

// Null when myIndex is outside the seat list, and also when that seat's entry is empty.
const PlayerObject* mySeat(const GameGUIController& match) {
  const int me = match.myIndex;
  if (me < 0 || me >= static_cast<int>(match.playerObjects.size())) return nullptr;
  return match.playerObjects[static_cast<std::size_t>(me)].get();
}

}  // namespace

int choosePawn(World&, GameGUIController& match) {
  const PlayerObject* seat = mySeat(match);
  if (!seat) return -1;
  int best = -1;
  int bestScore = -1000;
  for (std::size_t k = 0; k < seat->pawns.size(); ++k) {
    GameObject* object = seat->pawns[k].get();
    auto* pawn = object ? object->GetComponent<LudoPawnController>() : nullptr;
    GameObject* ring = pawn ? pawn->highlight.get() : nullptr;
    if (!pawn || !ring || !ring->activeSelf() || !tappable(object)) continue;
    const int last = pawn->pathLength() - 1;
    int score = pawn->currentPosition;
    if (pawn->currentPosition < 0) score = 500;  // out of the yard first
    // Overrides the yard score. With last = 56, a pawn at 52 scores 1000 - 4 = 996, one in the
    // yard 500 and one at 40 just 40.
    if (pawn->currentPosition + 6 >= last) score = 1000 - (last - pawn->currentPosition);  // nearly home
    if (score > bestScore) {
      bestScore = score;
      best = static_cast<int>(k);
    }
  }
  return best;
}

void BotPlayer::play(World& world, GameGUIController& match) {
  const PlayerObject* seat = mySeat(match);
  if (!seat || match.FinishWindowActive) return;
  const double now = world.time();
  WorldScope scope(world);
  if (Button* dice = tappable(seat->dice.get())) {
    // Drawn once per waiting dice; a new draw on each frame would keep moving the due time.
    if (diceDue_ < 0.0) diceDue_ = now + world.random().range(0.3f, 1.2f);
    if (now >= diceDue_) {
      diceDue_ = -1.0;
      dice->click();
    }
    return;
  }
  diceDue_ = -1.0;
  const int pawn = choosePawn(world, match);
  if (pawn < 0) {
    // Drops the old pause, so the next highlighted pawn gets a fresh one.
    pawnDue_ = -1.0;
    return;
  }
  if (pawnDue_ < 0.0) pawnDue_ = now + world.random().range(0.2f, 0.8f);
  if (now < pawnDue_) return;
  pawnDue_ = -1.0;
  if (Button* button = tappable(seat->pawns[static_cast<std::size_t>(pawn)].get())) button->click();
}

}  // namespace quorvana::bot
