#pragma once
// The "DiceRoll" scene builder: the dice table's 3D view, the dice template with its six side
// markers, the reading zone, the sum, and the throw and back buttons.
#include "platform/core/Handle.h"

namespace quorvana {

class GameObject;
class World;

inline constexpr const char* kDiceRollSceneName = "DiceRoll";

struct DiceRollSceneOptions {
  bool paint = true;       // false: no 3D view (headless runs that never look at it)
  int viewWidth = 540;     // pixels of the 3D view's picture
  int viewHeight = 720;
  int supersample = 1;
};

struct DiceRollSceneObjects {
  ObjectHandle canvas, table, view, diceTemplate, zone, number, throwButton, backButton;
};

DiceRollSceneObjects buildDiceRollScene(World& world, const DiceRollSceneOptions& options = {});

// Gives `world` its builder of "DiceRoll" (again: the options are replaced).
void registerDiceRollScene(World& world, const DiceRollSceneOptions& options = {});

// The menu's way to the dice screen: a "DiceRollButton" under `parent` that loads "DiceRoll"
// (registering the scene if nobody has yet).
GameObject& addDiceRollButton(World& world, GameObject* parent);

}  // namespace quorvana
