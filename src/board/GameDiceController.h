#pragma once
// A seat's dice at its corner of the board. The local human taps it to roll: in a refereed
// match the tap asks the server, whose DiceRoll every device plays (the roller's too); offline
// the device draws. A computer seat rolls the server's value (offline: one from the shared
// list); another device's roll is replayed from its DiceRoll event. Every roll plays the same animation; at its end the face shows and move selection
// starts. The dice also carries its seat's turn cues: the shade while it may not be tapped,
// the pointer while the local player may roll, vibration and a sound at the local turn.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"

namespace quorvana {

class GameManager;

class Button;
class LudoGameController;

class GameDiceController : public Cloneable<GameDiceController> {
 public:
  static constexpr const char* kRollState = "RollDiceAnimation";
  // The first dice created on this device.
  static Ref<GameDiceController>& instance();

  std::vector<Picture> diceValueSprites;  // entry v - 1 shows v
  ObjectHandle arrowObject;
  ObjectHandle diceValueObject;
  ObjectHandle diceAnim;  // carries an Animator with the state "RollDiceAnimation"
  bool isMyDice = false;
  ObjectHandle LudoController;
  Ref<LudoGameController> controller;
  int player = 1;
  Ref<Button> button;  // the dice's own tap target, set by the scene's cues (BoardCues::bindDice)
  ObjectHandle notInteractable;
  int steps = 0;
  Ref<AudioSource> rollSound;  // the dice object's sound player
  // How often this dice showed each face (entry v - 1: v) in the match, bonus rolls apart:
  // what the match's dice panel shows.
  std::array<int, 6> faceCounts{};

  void Awake() override;
  void Start() override;

  // The dice button: the local human rolls (or asks the server to).
  void RollDice();
  // A computer seat rolls `value`.
  void RollDiceBot(int value);
  // Starts the roll animation that ends on `steps` (1-6; anything else is dropped).
  void RollDiceStart(int steps);
  // The same for an Arrow bonus (1-5), which is no dice face of the seat's.
  void RollBonusStart(int bonus);
  // End of the animation: shows the face and starts move selection on the device that plays
  // the seat.
  void SetDiceValue();
  void EnableShot();
  void DisableShot();
  void EnableDiceShadow();
  void DisableDiceShadow();

 private:
  // The device's registry, looked up once (it lives as long as the world).
  GameManager& registry() const;
  mutable GameManager* registry_ = nullptr;
  LudoGameController* board();
  void setTappable(bool tappable);
  std::uint64_t rollTurn_ = 0;  // the turn in which the running roll started
  bool bonusRoll_ = false;      // the running RollDiceStart plays an Arrow bonus
};

}  // namespace quorvana
