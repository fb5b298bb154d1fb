#pragma once
// The dice screen's controller: spawns the dice from their template, runs the table's physics
// on its fixed step and leaves the screen.
#include <memory>
#include <vector>

#include "diceroll/DiceThrower.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class DiceCheckZoneScript;

class DiceManager : public Component {
 public:
  static constexpr int kMaxStepsPerFrame = 12;  // a slow frame slows the roll rather than piling up steps

  ObjectHandle diceTemplate;  // an inactive die with DiceScript and its six side markers
  ObjectHandle diceParent;    // where copies go; empty: the template's parent
  int numberOfDice = 2;
  std::vector<ObjectHandle> diceObjects;
  int diceYposition = 0;      // launch height of later throws; 0: each die draws one from 6 to 15
  Ref<DiceCheckZoneScript> checkZone;

  // The current manager of `world`'s dice screen, if one is open.
  static DiceManager* find(World& world);

  void Awake() override;
  void Start() override;
  void Update() override;

  // Creates `count` dice and launches them apart from the dice already on the table.
  void SpawnDice(int count);
  // The throw button: takes the dice off the table and throws `numberOfDice` new ones.
  void ThrowDice();
  // The back button: loads "MenuScene".
  void CanceltoMainMenu();

  const diceroll::DiceThrower* thrower() const { return thrower_.get(); }
  diceroll::DiceThrower* thrower() { return thrower_.get(); }

 private:
  std::unique_ptr<diceroll::DiceThrower> thrower_;
  double pending_ = 0.0;
};

}  // namespace quorvana
