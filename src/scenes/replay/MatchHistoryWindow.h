#pragma once
// The match history window of the profile (replay/MatchHistoryScreen.h): a page of the
// player's matches as buttons, his lifetime dice, page and close buttons. Hidden until shown.
namespace quorvana {

class World;
class GameObject;

inline constexpr const char* kMatchHistoryWindow = "MatchHistoryWindow";

void buildMatchHistoryWindow(World& world, GameObject& root);

}  // namespace quorvana
