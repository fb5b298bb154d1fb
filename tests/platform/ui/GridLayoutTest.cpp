// The grid of equal cells: children in reading order, lines out of view hidden (so a tap
// cannot reach them either), the view scrolled by whole lines within the lines there are.
#include <gtest/gtest.h>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"

namespace quorvana {
namespace {

struct Grid {
  World world;
  GameObject* box = nullptr;
  GridLayout* grid = nullptr;
  explicit Grid(int children, GridLayout::Axis axis, int lineLength, int visibleLines) {
    WorldScope scope(world);
    box = &world.createObject("Box");
    box->size = {300, 200};
    grid = &box->AddComponent<GridLayout>();
    grid->axis = axis;
    grid->lineLength = lineLength;
    grid->visibleLines = visibleLines;
    grid->cellSize = {90, 40};
    grid->spacing = {15, 10};
    for (int i = 0; i < children; ++i) {
      GameObject& cell = world.createObject("Cell" + std::to_string(i), box);
      cell.AddComponent<Image>();
      cell.AddComponent<Button>();
    }
    grid->arrange();
  }
  bool shown(int i) const { return box->child(static_cast<std::size_t>(i))->activeSelf(); }
  Vec2 at(int i) const { return box->child(static_cast<std::size_t>(i))->anchoredPosition; }
};

TEST(GridLayout, RowsFillLeftToRightFromTheTopAndOnlyTheLinesInViewShow) {
  Grid g(7, GridLayout::Axis::Vertical, 3, 2);
  EXPECT_EQ(g.grid->lineCount(), 3);
  // From the box's top-left corner (its centre is the origin, y up).
  EXPECT_FLOAT_EQ(g.at(0).x, -150 + 45);
  EXPECT_FLOAT_EQ(g.at(0).y, 100 - 20);
  EXPECT_FLOAT_EQ(g.at(1).x, -150 + 45 + 105);
  EXPECT_FLOAT_EQ(g.at(3).y, 100 - 20 - 50);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g.shown(i), i < 6) << i;
  EXPECT_FALSE(g.grid->canScrollBack());
  EXPECT_TRUE(g.grid->canScrollOn());
  // A tap where a hidden cell would be reaches nothing.
  EXPECT_EQ(buttonAt(g.world, rectOf(*g.box->child(6)).center()), nullptr);

  g.grid->scrollBy(5);  // kept within the lines there are
  EXPECT_EQ(g.grid->firstLine(), 1);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(g.shown(i), i >= 3) << i;
  EXPECT_FLOAT_EQ(g.at(3).y, 100 - 20);  // line 1 is now on top
  g.grid->scrollTo(0);
  EXPECT_EQ(g.grid->firstLine(), 0);
}

TEST(GridLayout, AHorizontalRowPagesThroughItsCells) {
  Grid g(12, GridLayout::Axis::Horizontal, 1, 7);
  EXPECT_EQ(g.grid->lineCount(), 12);
  EXPECT_FLOAT_EQ(g.at(1).x - g.at(0).x, 105);
  EXPECT_FLOAT_EQ(g.at(1).y, g.at(0).y);
  g.grid->scrollBy(7);
  EXPECT_EQ(g.grid->firstLine(), 5);  // the last seven in view
  for (int i = 0; i < 12; ++i) EXPECT_EQ(g.shown(i), i >= 5) << i;
}

TEST(GridLayout, AllLinesShowWhenNothingLimitsThem) {
  Grid g(5, GridLayout::Axis::Vertical, 2, 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(g.shown(i));
  EXPECT_FALSE(g.grid->canScrollOn());
}

}  // namespace
}  // namespace quorvana
