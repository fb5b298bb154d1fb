// The browser build has no physics engine (Bullet is not built for WebAssembly here), so the
// menu's dice screen is hidden there: its button exists, inactive, and no "DiceRoll" scene is
// registered. Stands in for scenes/diceroll in that build only.
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "scenes/diceroll/DiceRollScene.h"

namespace quorvana {

void registerDiceRollScene(World&, const DiceRollSceneOptions&) {}

GameObject& addDiceRollButton(World& world, GameObject* parent) {
  GameObject& button = world.createObject("DiceRollButton", parent);
  button.SetActive(false);
  return button;
}

}  // namespace quorvana
