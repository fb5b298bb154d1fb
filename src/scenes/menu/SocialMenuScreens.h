#pragma once
// The menu's social screens: the friends menu, the private-room invitation dialog, the private
// room code dialog, the settings window and the profile editor, with the menu's buttons that
// open them.
#include "scenes/menu/MenuScene.h"

namespace quorvana {

class GameObject;

void buildSocialMenuScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas, const MenuSceneObjects& objects);

}  // namespace quorvana
