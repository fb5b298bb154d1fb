#pragma once
// The match's DICE button and the panel it opens (match/DiceCountsPanel.h).
namespace quorvana {

class World;
class GameObject;

void buildDiceCountsWindow(World& world, GameObject& root);

}  // namespace quorvana
