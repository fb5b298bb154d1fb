// Reading a die from its pose: side names, the faces in the reading zone, off the table.
#include <gtest/gtest.h>

#include <numbers>

#include "diceroll/DiceReading.h"

namespace quorvana::diceroll {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;

TEST(DiceReading, EachSideNameGivesTheValueOnTheOppositeFace) {
  const struct {
    const char* name;
    int value;
  } cases[] = {{"Side1", 6}, {"Side2", 5}, {"Side3", 4}, {"Side4", 3}, {"Side5", 2}, {"Side6", 1},
               {"Side7", 0}, {"Side", 0},  {"side1", 0}, {"", 0},      {"Side1 ", 0}};
  for (const auto& c : cases) EXPECT_EQ(valueForSide(c.name), c.value) << c.name;
  for (int face = 1; face <= 6; ++face) {
    EXPECT_EQ(sideNumber(sideName(face)), face);
    const V3 sum = faceNormal(face) + faceNormal(7 - face);
    EXPECT_EQ(length(sum), 0.0f) << "faces " << face << " and " << 7 - face << " must be opposite";
  }
}

// A die lying flat with face `down` on the table: that face alone is in the zone.
TEST(DiceReading, ADieLyingFlatHasExactlyItsBottomFaceInTheZone) {
  const DiceTableSpec table;
  const struct {
    Quat rotation;
    int down;
  } cases[] = {{Quat{}, 6},
               {axisAngle({1, 0, 0}, 2 * kQuarter), 1},
               {axisAngle({0, 0, 1}, kQuarter), 5},
               {axisAngle({0, 0, 1}, -kQuarter), 2},
               {axisAngle({1, 0, 0}, kQuarter), 3},
               {axisAngle({1, 0, 0}, -kQuarter), 4}};
  for (const auto& c : cases) {
    const Pose pose{{2.0f, table.dieHalf, -3.0f}, c.rotation};
    EXPECT_EQ(facesInZone(pose, table), std::vector<int>{c.down});
    EXPECT_EQ(valueForSide(sideName(c.down)), 7 - c.down);
    // Sinking by the collision margin still reads.
    Pose sunk = pose;
    sunk.position.y -= 0.04f;
    EXPECT_EQ(facesInZone(sunk, table), std::vector<int>{c.down});
  }
}

TEST(DiceReading, ADieOnAnEdgeOnAnotherDieOrOffTheSurfaceHasNoSingleFaceInTheZone) {
  const DiceTableSpec table;
  const float h = table.dieHalf;
  const Pose onEdge{{0, h * std::numbers::sqrt2_v<float>, 0}, axisAngle({1, 0, 0}, kQuarter / 2)};
  EXPECT_TRUE(facesInZone(onEdge, table).empty());
  const Pose onAnother{{0, 3 * h, 0}, Quat{}};
  EXPECT_TRUE(facesInZone(onAnother, table).empty());
  const Pose beyondRim{{table.halfWidth + 3 * h, h, 0}, Quat{}};
  EXPECT_TRUE(facesInZone(beyondRim, table).empty());
  EXPECT_TRUE(offTable(beyondRim, table));
  EXPECT_TRUE(offTable(Pose{{0, -2 * h, 0}, Quat{}}, table));
  EXPECT_FALSE(offTable(Pose{{table.halfWidth - h, h, table.halfDepth - h}, Quat{}}, table));
  // Slightly tipped (a small bump under it) still reads its bottom face; well tipped does not.
  EXPECT_EQ(facesInZone(Pose{{0, h, 0}, axisAngle({1, 0, 0}, 0.05f)}, table), std::vector<int>{6});
  EXPECT_TRUE(facesInZone(Pose{{0, h + 0.3f, 0}, axisAngle({1, 0, 0}, 0.4f)}, table).empty());
}

}  // namespace
}  // namespace quorvana::diceroll
