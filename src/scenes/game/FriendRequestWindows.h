#pragma once
// The match's friend windows: the requested player's dialog ("... want to add you to
// Friends", accept or reject) and the confirmation shown once a request went out or was
// accepted.
namespace quorvana {

class World;
class GameObject;
class GameGUIController;

void buildFriendRequestWindows(World& world, GameObject& root, GameGUIController& gui);

}  // namespace quorvana
