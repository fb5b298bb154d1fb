#pragma once
// The "GameScene" builder: the board, the match controller "GameGui" and every object the
// match session touches (avatar frames, timer rings, chat bubbles, dice backgrounds, prizes,
// the results, information and chat windows, the small menu), laid out in a portrait frame of
// 720 x 1280.
#include <array>

#include "platform/core/Handle.h"
#include "scenes/board/StandardBoard.h"

namespace quorvana {

class World;
class GameGUIController;

inline constexpr const char* kGameSceneName = "GameScene";

struct GameSceneOptions {
  double rollAnimationSeconds = 0.5;  // the dice's roll animation
  double chatBubbleSeconds = 3.0;     // how long a chat bubble stays up
};

struct GameSceneObjects {
  StandardBoard board;
  ObjectHandle gui;  // "GameGui"
  std::array<ObjectHandle, 4> frames, rings, bubbles;
  ObjectHandle chatWindow, chatButton, finishWindow, infoWindow, leaveButton, finishLeaveButton;
};

// Builds the scene into `world` (inside a build scope, so every component wakes with its
// fields set). Creates the shared pictures ("StaticGameVariablesContainer") when the world
// has none yet.
GameSceneObjects buildGameScene(World& world, const GameSceneOptions& options = {});

// Gives `world` its builder of "GameScene" (again: the options are replaced).
void registerGameScene(World& world, const GameSceneOptions& options = {});

// The match controller of `world`'s scene, or nullptr.
GameGUIController* findMatchController(World& world);

}  // namespace quorvana
