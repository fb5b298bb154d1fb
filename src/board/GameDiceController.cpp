/*
 * Takes a roll from its start to the choice of a pawn. A tap, a computer seat or an Arrow bonus
 * leads to RollDiceStart, which checks the value, notes the board's turn and starts the animation;
 * where the server rolls, the tap merely sends a request and the value comes back through the
 * board. SetDiceValue, run at the animation's end, reads the stored steps and turn and hands over
 * to the board's HighlightPawnsToMove. Board and match hooks may be absent, and the dice then
 * still rolls and shows its face.
 */
#include "board/GameDiceController.h"

#include <string>

#include "board/BoardCues.h"
#include "board/LudoGameController.h"
#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Vibration.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

struct FirstDice {
  Ref<GameDiceController> dice;
};

void show(const ObjectHandle& handle, bool shown) {
  if (GameObject* object = handle.get()) object->SetActive(shown);
}

}  // namespace

Ref<GameDiceController>& GameDiceController::instance() { return World::current().single<FirstDice>().dice; }

void GameDiceController::Awake() {
  auto& first = world().single<FirstDice>().dice;
  // The slot goes to the first dice to awake; later ones leave it alone.
  if (!first) first = this;
}

void GameDiceController::Start() {
  if (const auto& bind = boardCues(world()).bindDice) bind(*this);
  board();
  setTappable(false);
}

LudoGameController* GameDiceController::board() {
  // The result is cached. An inactive board is found by name too, and a failed search leaves the
  // cache empty, so the next call tries again.
  if (!controller) {
    GameObject* object = LudoController.get();
    if (!object) object = world().findEvenInactive(LudoGameController::kObjectName);
    if (object) controller = object->GetComponent<LudoGameController>();
  }
  return controller.get();
}

void GameDiceController::setTappable(bool tappable) {
  if (const auto& cue = boardCues(world()).setTappable) cue(gameObject(), tappable);
}

void GameDiceController::RollDice() {
  if (!isMyDice) return;
  LudoGameController* ludo = board();
  MatchHooks* match = ludo ? ludo->gUIController() : nullptr;
  if (match && match->serverPlaysTurn()) return;  // the server rolls this turn
  if (match) match->PauseTimers();
  // The tap target goes off before the request or the draw, so a second tap cannot start another
  // roll during this one.
  setTappable(false);
  log().write("Roll Dice");
  show(arrowObject, false);
  if (match && match->serverRolls()) {
    // The value comes from the server as a DiceRoll, to every device alike.
    match->requestRoll();
    // steps is still the old value here; the board's onDiceRoll later calls RollDiceStart with the
    // server's.
    return;
  }
  steps = random().between(1, 6);
  RollDiceStart(steps);
  if (match) match->RaiseBoardEvent(DiceRolled{match->GetCurrentPlayerIndex(), steps});
  log().write("Value: " + std::to_string(steps));
}

void GameDiceController::RollDiceBot(int value) {
  LudoGameController* ludo = board();
  if (MatchHooks* match = ludo ? ludo->gUIController() : nullptr) match->PauseTimers();
  log().write("Roll Dice bot");
  steps = value;
  RollDiceStart(value);
}

void GameDiceController::RollDiceStart(int value) {
  if (value < 1 || value > 6) {
    log().write("Roll dropped: dice value " + std::to_string(value));
    return;
  }
  if (AudioSource* sound = rollSound.get()) sound->Play();
  // A 4 raises entry 3. The range check above is what keeps this index inside the array.
  if (!bonusRoll_) ++faceCounts[static_cast<std::size_t>(value - 1)];
  steps = value;
  if (LudoGameController* ludo = board()) {
    // Kept so that SetDiceValue can tell whether the turn ended while the animation ran.
    rollTurn_ = ludo->currentTurn();
    if (ludo->listener) ludo->listener->diceRolled(ludo->seatOfDice(gameObject()), value);
  }
  show(diceValueObject, false);
  if (GameObject* anim = diceAnim.get()) {
    anim->SetActive(true);
    if (auto* animator = anim->GetComponent<Animator>()) animator->Play(kRollState);
  }
}

void GameDiceController::RollBonusStart(int bonus) {
  // The flag need only be up during the call, because the counting happens inside it and not at
  // the animation's end.
  bonusRoll_ = true;
  RollDiceStart(bonus);
  bonusRoll_ = false;
}

void GameDiceController::SetDiceValue() {
  log().write("Set dice value called");
  // steps is 0 before the first roll, so an animation end without a valid roll shows no face and
  // starts no move.
  if (steps < 1 || steps > 6) return;
  if (GameObject* face = diceValueObject.get()) {
    // Within this if, show is the cue and hides the helper of that name. Without a cue or a
    // picture for the value, the face appears with the picture it had.
    if (const auto& show = boardCues(world()).showPicture; show && static_cast<std::size_t>(steps) <= diceValueSprites.size())
      show(*face, diceValueSprites[static_cast<std::size_t>(steps - 1)]);
    face->SetActive(true);
  }
  show(diceAnim, false);
  LudoGameController* ludo = board();
  if (!ludo) return;
  if (MatchHooks* match = ludo->gUIController()) match->restartTimer();
  // The device that plays the seat chooses the move: the local human's own dice, or every
  // device for a computer seat. A replayed roll waits for its PawnMove.
  if (!isMyDice && !ludo->currentSeatIsBot()) return;
  // A roll the server made for this device's absent player: the server's move follows.
  if (MatchHooks* match = ludo->gUIController(); match && match->serverPlaysTurn()) return;
  // A roll started in turn 7 and shown in turn 8 must not move a pawn for the new seat.
  if (!ludo->isTurnRunning(rollTurn_)) {
    log().write("Roll shown after its turn is over");
    return;
  }
  ludo->HighlightPawnsToMove(player, steps);
}

void GameDiceController::EnableShot() {
  LudoGameController* ludo = board();
  const auto& gm = registry();
  const bool bot = gm.currentPlayer && gm.currentPlayer->isBot;
  if (bot) {
    // When setMyTurn calls this, the turn is already counted; false keeps BotTurn from opening
    // another.
    if (IMiniGame* miniGame = gm.miniGame.get()) miniGame->BotTurn(false);
    show(notInteractable, false);
    return;
  }
  // A turn the server plays for this device's absent player is not his to roll.
  if (MatchHooks* match = ludo ? ludo->gUIController() : nullptr; match && match->serverPlaysTurn()) return;
  // Vibration is on unless switched off (0 or no value: on).
  if (prefs(world()).GetInt(StaticStrings::VibrationsKey, 0) == 0) {
    log().write("Vibrate");
    world().single<Vibration>().vibrate();
  } else {
    log().write("Vibrations OFF");
  }
  if (MatchHooks* match = ludo ? ludo->gUIController() : nullptr) match->PlayMyTurnSound();
  show(notInteractable, false);
  setTappable(true);
  show(arrowObject, true);
}

void GameDiceController::DisableShot() {
  show(notInteractable, true);
  setTappable(false);
  show(arrowObject, false);
}

// Changes the shade alone: tapping and the pointer stay as they were, unlike DisableShot.
void GameDiceController::EnableDiceShadow() { show(notInteractable, true); }

void GameDiceController::DisableDiceShadow() { show(notInteractable, false); }

GameManager& GameDiceController::registry() const {
  if (!registry_) registry_ = &GameManager::Instance(world());
  return *registry_;
}

}  // namespace quorvana
