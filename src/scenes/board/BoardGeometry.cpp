#include "scenes/board/BoardGeometry.h"

#include <algorithm>

namespace quorvana::board {
namespace {

// The ring in walking order from corner 0's start cell, as runs of cells along one line.
struct Run {
  int col, row;      // first cell
  int dcol, drow;    // direction
  int length;
};
constexpr std::array<Run, 13> kRing{{
    {6, 13, 0, -1, 5},   // 0-4    up the left column of the bottom arm
    {5, 8, -1, 0, 6},    // 5-10   left along the lower row of the left arm
    {0, 7, 0, 0, 1},     // 11     its end
    {0, 6, 1, 0, 6},     // 12-17  right along the upper row of the left arm
    {6, 5, 0, -1, 6},    // 18-23  up the left column of the top arm
    {7, 0, 0, 0, 1},     // 24     its end
    {8, 0, 0, 1, 6},     // 25-30  down the right column of the top arm
    {9, 6, 1, 0, 6},     // 31-36  right along the upper row of the right arm
    {14, 7, 0, 0, 1},    // 37     its end
    {14, 8, -1, 0, 6},   // 38-43  left along the lower row of the right arm
    {8, 9, 0, 1, 6},     // 44-49  down the right column of the bottom arm
    {7, 14, 0, 0, 1},    // 50     its end
    {6, 14, 0, 0, 1},    // 51     the corner before corner 0's start
}};

// Home columns walk from the ring towards the centre; the sixth entry is the home cell.
struct Column {
  int col, row, dcol, drow;
};
constexpr std::array<Column, kCorners> kHomeColumns{{
    {7, 13, 0, -1},  // corner 0: up from the bottom
    {1, 7, 1, 0},    // corner 1: right from the left
    {7, 1, 0, 1},    // corner 2: down from the top
    {13, 7, -1, 0},  // corner 3: left from the right
}};

// Top-left grid square of each corner's 6 x 6 yard.
constexpr std::array<GridPoint, kCorners> kYards{{{0, 9}, {0, 0}, {9, 0}, {9, 9}}};

}  // namespace

GridPoint ringCell(int ring) {
  ring = ((ring % kRingCells) + kRingCells) % kRingCells;
  for (const Run& run : kRing) {
    if (ring < run.length)
      return {static_cast<float>(run.col + run.dcol * ring), static_cast<float>(run.row + run.drow * ring)};
    ring -= run.length;
  }
  return {};
}

GridPoint homeStretchCell(int corner, int k) {
  const Column& c = kHomeColumns[static_cast<std::size_t>(std::clamp(corner, 0, kCorners - 1))];
  return {static_cast<float>(c.col + c.dcol * k), static_cast<float>(c.row + c.drow * k)};
}

GridPoint yardSlot(int corner, int pawn) {
  const GridPoint& yard = kYards[static_cast<std::size_t>(std::clamp(corner, 0, kCorners - 1))];
  return {yard.col + 1.5f + 2.0f * static_cast<float>(pawn % 2), yard.row + 1.5f + 2.0f * static_cast<float>(pawn / 2)};
}

bool isSafeRingCell(int ring) { return std::find(kSafeRingCells.begin(), kSafeRingCells.end(), ring) != kSafeRingCells.end(); }

bool isArrowRingCell(int ring) {
  return std::find(kArrowRingCells.begin(), kArrowRingCells.end(), ring) != kArrowRingCells.end();
}

}  // namespace quorvana::board
