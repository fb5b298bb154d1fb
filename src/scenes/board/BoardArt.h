#pragma once
// The drawn board: the game ships no art files, so the board's picture is painted here from
// the same geometry the rules use (yards, ring, home columns and the home triangle).
#include "platform/core/Math.h"
#include "platform/core/Picture.h"

namespace quorvana::board {

// The colour of corner q (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right).
Color cornerColor(int corner);

// The board picture, `pixelsPerCell` pixels across one grid square.
Picture paintBoard(int pixelsPerCell = 32);

// A dice face showing `value` (1-6); 0 gives the face drawn while the dice rolls.
Picture paintDiceFace(int value);

}  // namespace quorvana::board
