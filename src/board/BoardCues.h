#pragma once
// How the board's objects take taps and show pictures. The board decides when; the scene that
// builds the board says how (it knows the ui components that do it) by filling the world's
// BoardCues before the board wakes. A cue left empty does nothing (a board without a picture).
#include <functional>

#include "platform/core/GameObject.h"
#include "platform/core/Picture.h"
#include "platform/core/World.h"

namespace quorvana {

class GameDiceController;

struct BoardCues {
  // The object takes taps (a pawn to move, the dice to roll) or refuses them.
  std::function<void(GameObject&, bool)> setTappable;
  // The object shows `picture` (a dice face).
  std::function<void(GameObject&, const Picture&)> showPicture;
  // The object's own picture is drawn or not (cells are invisible).
  std::function<void(GameObject&, bool)> setPictureShown;
  // A dice starts: it learns its own tap target.
  std::function<void(GameDiceController&)> bindDice;
};

inline BoardCues& boardCues(World& world) { return world.single<BoardCues>(); }

}  // namespace quorvana
