#pragma once
// The "MenuScene" builder: the menu's objects the online services touch (the player's name,
// picture and coins, the table selection) and the matchmaking screen with its seat display.
// Headless objects for now; the window draws them once it has layouts for them.
#include <array>

#include "platform/core/Handle.h"

namespace quorvana {

class World;

inline constexpr const char* kMenuSceneName = "MenuScene";

struct MenuSceneObjects {
  ObjectHandle menuCanvas, playerName, playerAvatar, coinsText, tablesCanvas;
  ObjectHandle matchPlayer, matchPlayersCanvas, backButton, seatDisplay;
  ObjectHandle cancelButton, startButtonPrivate, roomIdBox, failedToJoinWindow, cancelGameButton;
  std::array<ObjectHandle, 3> seatAvatars, seatInvites, seatProgress;
};

// Builds the scene into `world` and fills the registry's handles to its objects.
MenuSceneObjects buildMenuScene(World& world);

// Gives `world` its builder of "MenuScene".
void registerMenuScene(World& world);

}  // namespace quorvana
