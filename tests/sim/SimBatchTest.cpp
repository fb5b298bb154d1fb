// `sim --batch`: the rules core alone plays the engine path's whole four-computer matches to
// the same finishing orders (same lists from the same seed, same choices), and the Master
// matches that once never ended now end on both paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "app/sim/SimBatch.h"

namespace quorvana::sim {
namespace {

constexpr std::uint64_t kSeeds = 200;
// Master seeds whose matches never ended: those up to 6000, and one more of the first 20000.
constexpr std::uint64_t kOnceHungMasterSeeds[] = {921, 1538, 3034, 4497, 19504};

class BothPaths : public ::testing::TestWithParam<MyGameMode> {};

TEST_P(BothPaths, FinishInTheSameOrderForTheSameSeeds) {
  int differing = 0;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    const BatchMatch engine = playEngineMatch(GetParam(), seed);
    const BatchMatch core = playCoreMatch(GetParam(), seed);
    ASSERT_TRUE(engine.ended) << "seed " << seed;
    ASSERT_TRUE(core.ended) << "seed " << seed;
    EXPECT_EQ(engine.order.size(), 4u) << "seed " << seed;
    if (engine.order != core.order) {
      ++differing;
      ADD_FAILURE() << "seed " << seed << ": the engine path finishes " << ::testing::PrintToString(engine.order)
                    << ", the core path " << ::testing::PrintToString(core.order);
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(SimBatch, BothPaths,
                         ::testing::Values(MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow),
                         [](const ::testing::TestParamInfo<MyGameMode>& param) { return toString(param.param); });

TEST(SimBatch, MasterMatchesThatNeverEndedEndOnBothPaths) {
  // 921-4497 listed a pawn in two joints; 19504 walled the last
  // pawns of two seats off behind two joints of a seat whose home lock held it in place.
  for (const std::uint64_t seed : kOnceHungMasterSeeds) {
    EXPECT_TRUE(playEngineMatch(MyGameMode::Master, seed).ended) << "seed " << seed;
    EXPECT_TRUE(playCoreMatch(MyGameMode::Master, seed).ended) << "seed " << seed;
  }
}

TEST(SimBatch, TheCorePathReportsItsRateAndTurns) {
  BatchOptions options;
  options.matches = 3;
  options.variant = MyGameMode::Quick;
  options.core = true;
  std::ostringstream out;
  EXPECT_EQ(runBatch(options, out), 0);
  const std::string line = out.str();
  for (const char* field : {"\"path\":\"core\"", "\"matches\":3", "\"matchesPerSecond\"", "\"turnsPerMatch\"", "\"nsPerTurn\""})
    EXPECT_NE(line.find(field), std::string::npos) << field << " in " << line;
}

}  // namespace
}  // namespace quorvana::sim
