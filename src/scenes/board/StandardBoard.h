#pragma once
// Builds the board's objects for the match scene: the frame and the board fitted into it, the
// board picture, the 52 ring cells and each corner's home column and home cell, the arrow
// markings, the home locks, each corner's four pawns with their routes and yard slots, each
// corner's dice, and the board controller "GameSpecific" wired to all of them.
//
// Seats are not assigned here: match setup gives each corner's pawns, dice and home lock to a
// seat (PlayerObject) and sets the pawns' player index.
#include <array>
#include <vector>

#include "platform/core/Handle.h"
#include "scenes/board/BoardGeometry.h"

namespace quorvana {

class World;
class GameObject;

struct StandardBoardOptions {
  float frameWidth = 720.0f;            // the board is scaled to this width
  double rollAnimationSeconds = 0.5;    // length of the dice's "RollDiceAnimation"
  ObjectHandle gameGui;                 // the match controller's object; empty: found by name
};

struct StandardBoard {
  ObjectHandle frame;       // gameBoardScaler
  ObjectHandle board;       // gameBoard: cells and pawns live in its units
  ObjectHandle picture;     // the board picture (turned by match setup)
  ObjectHandle controller;  // "GameSpecific" with the LudoGameController
  std::vector<ObjectHandle> ring;                                 // ring cells 0-51
  std::array<std::vector<ObjectHandle>, board::kCorners> homeStretch;  // 5 column cells + home
  std::array<std::vector<ObjectHandle>, board::kCorners> pawns;
  std::array<ObjectHandle, board::kCorners> dice;
  std::array<ObjectHandle, board::kCorners> homeLocks;  // hidden until match setup shows them
  std::vector<ObjectHandle> arrows;                     // markings of the arrow cells, hidden
};

// Builds the board under `parent` (a root of the scene when null). Runs inside a build scope,
// so every component wakes with its fields set.
StandardBoard buildStandardBoard(World& world, GameObject* parent, const StandardBoardOptions& options = {});

}  // namespace quorvana
