// The referee's position text and the hash the devices compare it by.
#include <gtest/gtest.h>

#include "rules/BoardRules.h"
#include "rules/PositionText.h"

namespace quorvana::rules {
namespace {

// The copy starts as a fresh three-seat Master position, so the pawns, joint and open lock it ends
// up with can only have come out of the text.
TEST(PositionTextTest, APositionReadsBackWithItsJointsLocksAndFinishedPawns) {
  BoardState state = BoardState::start(Variant::Master, 3);
  state.place({0, 1}, 12);
  state.place({1, 0}, 40);
  state.place({1, 3}, 40);
  state.join({1, 3}, {1, 0});
  state.place({2, 2}, rules::kHome);
  state.seats[2].finishedPawns = 1;
  state.seats[0].canEnterHome = true;
  BoardState copy = BoardState::start(Variant::Master, 3);
  ASSERT_TRUE(adoptStateText(stateText(state), copy));
  EXPECT_EQ(stateText(copy), stateText(state));
  EXPECT_EQ(positionHash(copy), positionHash(state));
  // The text holds no cell lists, so adopting it has to rebuild them from the pawns' positions.
  EXPECT_EQ(copy.cell(copy.cellAt(1, 40)), (std::vector<rules::PawnId>{{1, 0}, {1, 3}}));
  EXPECT_EQ(copy.cell(copy.cellAt(0, 12)), (std::vector<rules::PawnId>{{0, 1}}));
}

TEST(PositionTextTest, TheHashIsFnv1aOfOneBytePerFieldOnEveryMachine) {
  BoardState state = BoardState::start(Variant::Classic, 2);
  for (auto& seat : state.seats) seat.canEnterHome = true;  // the fields of the worked example
  // After the leading number each seat in play has fifteen numbers, three of its own and three for
  // each of its four pawns.
  EXPECT_EQ(stateText(state), "1;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0");
  EXPECT_EQ(hashText(positionHash(state)), "88c95bd513e9cd25");
  EXPECT_EQ(readHash(hashText(positionHash(state))), positionHash(state));
  // A hash text has sixteen hex digits; a short one, one that ends in g and one of seventeen
  // digits are among those refused.
  for (const char* bad : {"", "123", "0123456789abcdeg", "0123456789abcdef0"}) EXPECT_FALSE(readHash(bad)) << bad;
}

TEST(PositionTextTest, AMalformedTextChangesNothing) {
  BoardState state = BoardState::start(Variant::Classic, 2);
  const std::string before = stateText(state);
  // All the texts go to the same state, so a partial write by one would show in the later ones
  // too. The last text has two readable numbers before its letter, and even those must leave no
  // trace.
  for (const char* bad : {"", "2;1,1,0", "1;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0",
                          "1;1,1,0,99,-1,0,-1,-1,0,-1,-1,0,-1,-1,0;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0",
                          "1;1,1,0,5,0,0,-1,-1,0,-1,-1,0,-1,-1,0;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0",
                          "1;1,1,x,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0;1,1,0,-1,-1,0,-1,-1,0,-1,-1,0,-1,-1,0"}) {
    EXPECT_FALSE(adoptStateText(bad, state)) << bad;
    EXPECT_EQ(stateText(state), before) << bad;
  }
}

}  // namespace
}  // namespace quorvana::rules
