#pragma once
// The match's DICE button and the panel it opens (match/DiceCountsPanel.h), and the count of
// its spectators ("2 watching", match/WatchersLabel.h).
namespace quorvana {

class World;
class GameObject;

void buildDiceCountsWindow(World& world, GameObject& root);

}  // namespace quorvana
