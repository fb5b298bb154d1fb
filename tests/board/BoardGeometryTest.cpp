// The standard board: routes, shared ring cells, safe and arrow cells, yard slots, board fit.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "board/BoardTable.h"
#include "platform/ui/Image.h"
#include "scenes/board/BoardGeometry.h"

namespace quorvana {
namespace {

using namespace board;

float distance(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(StandardBoard, EveryCornerWalksFiftyOneSharedRingCellsThenItsOwnHomeStretch) {
  BoardTable table;
  // Shared by all four seats, so an insert fails if a route repeats a cell or two corners share a
  // home stretch cell.
  std::set<const LudoPathObjectController*> homeStretchCells;
  for (int s = 0; s < 4; ++s) {
    const LudoPawnController& pawn = table.pawn(s, 0);
    // Asserted rather than expected, because the loops below index the route up to kRouteLength
    // and must not run past a shorter one.
    ASSERT_EQ(pawn.pathLength(), kRouteLength);
    const int q = table.corner(s);
    EXPECT_EQ(pawn.cellAt(0)->gameObject().handle(), table.board.ring[static_cast<std::size_t>(13 * q)]);
    // Entry k of corner q is ring cell 13q + k, wrapped at 52. Corner 3 starts at ring 39, reaches
    // ring 0 at entry 13 and leaves the ring after entry 50 at ring 37, so it does not walk ring
    // 38, just behind its own start.
    for (int k = 0; k <= 50; ++k)
      EXPECT_EQ(pawn.cellAt(k)->gameObject().handle(), table.board.ring[static_cast<std::size_t>((13 * q + k) % 52)]);
    for (int k = 51; k < kRouteLength; ++k) EXPECT_TRUE(homeStretchCells.insert(pawn.cellAt(k)).second);
    for (int k = 1; k < kRouteLength; ++k) {
      // Neighbouring cells touch: one cell apart, or across a corner of the centre square.
      const float d = distance(pawn.cellAt(k - 1)->position(), pawn.cellAt(k)->position());
      EXPECT_TRUE(std::abs(d - kCellUnits) < 0.01f || std::abs(d - kCellUnits * std::sqrt(2.0f)) < 0.01f)
          << "corner " << q << " entry " << k;
    }
    for (int i = 1; i < 4; ++i) EXPECT_EQ(table.pawn(s, i).path, pawn.path);  // one route per colour
  }
}

TEST(StandardBoard, SafeCellsAreStartsTheirEighthCellsAndHomesAndArrowCellsAreFour) {
  BoardTable table;
  std::set<int> safe, arrows;
  for (int r = 0; r < kRingCells; ++r) {
    const auto* cell = table.board.ring[static_cast<std::size_t>(r)]->GetComponent<LudoPathObjectController>();
    if (cell->isProtectedPlace) safe.insert(r);
    if (cell->isOnArrow) arrows.insert(r);
    EXPECT_FALSE(cell->gameObject().GetComponent<Image>()->enabled());  // cells are invisible
  }
  // Each corner contributes 13q and 13q + 8: corner 1 gives 13 and 21, corner 3 gives 39 and 47.
  EXPECT_EQ(safe, (std::set<int>{0, 8, 13, 21, 26, 34, 39, 47}));
  // Arrow cells lie four past each start, 13q + 4.
  EXPECT_EQ(arrows, (std::set<int>{4, 17, 30, 43}));
  for (int s = 0; s < 4; ++s) {
    EXPECT_TRUE(table.cell(s, kRouteLength - 1).isProtectedPlace) << "home of corner " << s;
    // Only the last entry of the stretch is protected; the cells leading to it are not marked.
    for (int k = 51; k < kRouteLength - 1; ++k) EXPECT_FALSE(table.cell(s, k).isProtectedPlace);
  }
}

TEST(StandardBoard, PawnsStartInDistinctYardSlotsInsideTheirCornerAndTheBoardFitsItsFrame) {
  BoardTable table;
  // Positions of all sixteen pawns go into one set, so a slot used twice fails the insert.
  std::set<std::pair<float, float>> slots;
  for (int s = 0; s < 4; ++s) {
    const int q = table.corner(s);
    for (int i = 0; i < 4; ++i) {
      const LudoPawnController& pawn = table.pawn(s, i);
      EXPECT_EQ(pawn.currentPosition, -1);
      EXPECT_FALSE(pawn.isOnBoard);
      EXPECT_EQ(pawn.initPosition, pawn.gameObject().anchoredPosition);
      EXPECT_TRUE(slots.insert({pawn.initPosition.x, pawn.initPosition.y}).second);
      // Corner 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; yards are 6 cells wide.
      const bool left = q == 0 || q == 1;
      const bool top = q == 1 || q == 2;
      // Comparing booleans lets one line serve both sides: x lies below -30 for the left corners
      // and not below -30 for the right ones. The next line does the same for y.
      EXPECT_EQ(pawn.initPosition.x < -30.0f, left);
      EXPECT_EQ(pawn.initPosition.y > 30.0f, top);
      EXPECT_LT(std::abs(pawn.initPosition.x), 150.0f);
      EXPECT_LT(std::abs(pawn.initPosition.y), 150.0f);
    }
  }
  const Vec3 scale = table.board.board->localScale;
  // The board is laid out in its own units, and the root's scale stretches kBoardUnits of them to
  // a 720-unit frame.
  EXPECT_FLOAT_EQ(scale.x, 720.0f / kBoardUnits);
  EXPECT_FLOAT_EQ(scale.y, 720.0f / kBoardUnits);
  EXPECT_EQ(scale.z, 0.0f);
}

}  // namespace
}  // namespace quorvana
