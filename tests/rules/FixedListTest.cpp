// The rules core's fixed-capacity list: it must read like the vectors it replaced (a cell's
// arrival order survives a removal, a full list never writes past its places).
#include <gtest/gtest.h>

#include <vector>

#include "rules/BoardState.h"

namespace quorvana::rules {
namespace {

TEST(FixedList, RemovingAPawnKeepsTheOthersInTheirArrivalOrder) {
  CellPawns cell{{0, 1}, {2, 3}, {0, 1}, {1, 0}};
  cell.remove({0, 1});
  EXPECT_EQ(cell, (std::vector<PawnId>{{2, 3}, {1, 0}}));
  cell.remove({3, 3});  // not there: nothing changes
  EXPECT_EQ(cell.size(), 2u);
  EXPECT_EQ(cell.front(), (PawnId{2, 3}));
  EXPECT_EQ(cell.back(), (PawnId{1, 0}));
  cell.clear();
  EXPECT_TRUE(cell.empty());
  EXPECT_EQ(cell, std::vector<PawnId>{});
}

TEST(FixedList, AFullListKeepsItsCapacityAndACopyIsItsOwn) {
  FixedList<int, 3> list;
  for (int i = 0; i < 5; ++i) list.push_back(i);
  EXPECT_EQ(list, (std::vector<int>{0, 1, 2}));
  FixedList<int, 3> copy = list;
  copy.remove(1);
  EXPECT_EQ(copy, (std::vector<int>{0, 2}));
  EXPECT_EQ(list, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(copy == list);
}

}  // namespace
}  // namespace quorvana::rules
