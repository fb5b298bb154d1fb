#pragma once
// The standard cross-shaped board: a 15 x 15 grid of cells 20 board units across, centred on
// the board's origin. The 52 shared ring cells are numbered 0-51 in walking direction
// (clockwise on screen); corner q (0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right)
// starts at ring cell 13q, walks 51 ring cells, then its five home-column cells and its home
// cell: a route of 57 entries.
#include <array>

#include "platform/core/Math.h"

namespace quorvana::board {

inline constexpr int kGridSize = 15;
inline constexpr float kCellUnits = 20.0f;
inline constexpr float kBoardUnits = kGridSize * kCellUnits;
inline constexpr int kRingCells = 52;
inline constexpr int kCorners = 4;
inline constexpr int kPawnsPerCorner = 4;
inline constexpr int kHomeColumnCells = 5;
inline constexpr int kRouteLength = 57;  // 51 ring cells + 5 home-column cells + home
inline constexpr std::array<int, 8> kSafeRingCells{0, 8, 13, 21, 26, 34, 39, 47};
inline constexpr std::array<int, 4> kArrowRingCells{4, 17, 30, 43};

// A grid square: column 0-14 from the left, row 0-14 from the top (fractions for yard slots).
struct GridPoint {
  float col = 0.0f;
  float row = 0.0f;
};

// The grid square of ring cell `ring` (0-51).
GridPoint ringCell(int ring);
// Home-column cell k (0-4, walking order) of `corner`; k = 5 is the corner's home cell.
GridPoint homeStretchCell(int corner, int k);
// The yard slot of pawn `pawn` (0-3) of `corner`.
GridPoint yardSlot(int corner, int pawn);
// The ring cell at route entry `entry` (0-50) of `corner`.
inline int ringIndexOnRoute(int corner, int entry) { return (13 * corner + entry) % kRingCells; }
bool isSafeRingCell(int ring);
bool isArrowRingCell(int ring);

// Position in board units, the board's centre at the origin, y upwards.
inline Vec2 boardPosition(GridPoint p) { return {(p.col - 7.0f) * kCellUnits, (7.0f - p.row) * kCellUnits}; }

}  // namespace quorvana::board
