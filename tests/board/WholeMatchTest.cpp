// Four computer seats play whole matches on virtual time, for every variant and many seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "board/BoardTable.h"
#include "rules/BoardRules.h"

namespace quorvana {
namespace {

constexpr double kFrame = 1.0 / 20.0;  // the timings are in seconds; a coarse step keeps this quick
constexpr double kMaxMatchSeconds = 4000.0;

struct MatchResult {
  bool over = false;
  std::vector<int> finishingOrder;
  std::vector<int> turnOrder;
  std::vector<int> finishedPawns;
  int turnsWithoutRoll = 0;
  int turnsEndedMidMove = 0;
  bool pawnLeftItsRoute = false;
  double seconds = 0.0;
};

// Four computer seats; `listSeed` draws the room's computer lists.
TableOptions computerMatch(MyGameMode mode, std::uint64_t listSeed) {
  TableOptions options;
  options.mode = mode;
  options.bots = {true, true, true, true};
  options.seed = listSeed;
  options.step = kFrame;
  return options;
}

MatchResult playMatch(MyGameMode mode, std::uint64_t listSeed, std::uint64_t deviceSeed) {
  BoardTable t(computerMatch(mode, listSeed));
  // Devices differ in their own random source only; the computer lists are the room's.
  t.world.random().reseed(deviceSeed);
  t.match().autoTurns = true;
  t.match().startTurn(0);
  MatchResult result;
  std::vector<const LudoPawnController*> pawns;
  for (int s = 0; s < 4; ++s)
    for (int i = 0; i < 4; ++i) pawns.push_back(&t.pawn(s, i));
  const TurnCycleStandIn& match = t.match();
  result.over = t.driver.runUntil(
      [&] {
        for (const LudoPawnController* pawn : pawns)
          if (pawn->currentPosition < -1 || pawn->currentPosition >= pawn->pathLength()) result.pawnLeftItsRoute = true;
        return match.matchOver || result.pawnLeftItsRoute;
      },
      kMaxMatchSeconds);
  result.finishingOrder = t.match().finishingOrder;
  result.turnOrder = t.match().turnOrder;
  for (int s = 0; s < 4; ++s) result.finishedPawns.push_back(t.seat(s).finishedPawns);
  result.turnsWithoutRoll = t.match().turnsWithoutRoll;
  result.turnsEndedMidMove = t.match().turnsEndedMidMove;
  result.seconds = t.driver.time();
  return result;
}

// What the rules core says of a position that the board's pawns can show: where each pawn
// stands, its joint, and each cell's pawns in arrival order.
struct Shown {
  std::vector<int> positions, partners;
  std::vector<std::vector<std::pair<int, int>>> cells;
  bool operator==(const Shown&) const = default;
};
Shown shown(const rules::BoardState& state) {
  Shown out;
  for (const auto& seat : state.seats)
    for (const auto& pawn : seat.pawns) {
      out.positions.push_back(pawn.position);
      out.partners.push_back(pawn.partner < 0 ? -1 : pawn.partner * 2 + (pawn.leads ? 1 : 0));
    }
  for (const auto& cell : state.cells) {
    out.cells.emplace_back();
    for (const auto& id : cell) out.cells.back().emplace_back(id.seat, id.pawn);
  }
  return out;
}

class WholeMatch : public ::testing::TestWithParam<MyGameMode> {};

TEST_P(WholeMatch, TheRulesCoreForeseesEveryMoveOfTheBoard) {
  // Before each move the core applies it to the board's position; when the next move starts
  // the board holds and its pawns show what the core said.
  const MyGameMode mode = GetParam();
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    BoardTable t(computerMatch(mode, seed));
    t.match().autoTurns = true;
    LudoGameController& board = t.ludo();
    std::optional<rules::BoardState> foreseen;
    int moves = 0, mismatches = 0;
    board.moveStartListener = [&](int seat, int pawn, int value) {
      if (foreseen && !(shown(board.boardState()) == shown(*foreseen))) ++mismatches;
      if (!(shown(board.shownState()) == shown(board.boardState()))) ++mismatches;
      foreseen = board.boardState();
      EXPECT_TRUE(rules::applyMove(*foreseen, {seat, pawn}, value).applied);
      ++moves;
    };
    t.match().startTurn(0);
    ASSERT_TRUE(t.driver.runUntil([&] { return t.match().matchOver; }, kMaxMatchSeconds));
    t.run(2.0);  // the last move's slides end
    if (foreseen && !(shown(board.boardState()) == shown(*foreseen))) ++mismatches;
    if (!(shown(board.shownState()) == shown(board.boardState()))) ++mismatches;
    EXPECT_GT(moves, 50);
    EXPECT_EQ(mismatches, 0) << toString(mode) << " seed " << seed;
  }
}

TEST_P(WholeMatch, EndsWithACompleteFinishingOrderForEverySeed) {
  const MyGameMode mode = GetParam();
  for (std::uint64_t seed = 1; seed <= 10; ++seed) {
    const MatchResult r = playMatch(mode, seed, seed);
    SCOPED_TRACE(std::string(toString(mode)) + " seed " + std::to_string(seed));
    ASSERT_FALSE(r.pawnLeftItsRoute);
    ASSERT_TRUE(r.over) << "still playing after " << r.seconds << " s";
    std::vector<int> order = r.finishingOrder;
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    const int needed = mode == MyGameMode::Quick ? 1 : 4;
    for (std::size_t place = 0; place + 1 < r.finishingOrder.size(); ++place)
      EXPECT_EQ(r.finishedPawns[static_cast<std::size_t>(r.finishingOrder[place])], needed) << "place " << place;
    // Every turn ends once, after its own seat's roll and moves.
    EXPECT_EQ(r.turnsWithoutRoll, 0);
    EXPECT_EQ(r.turnsEndedMidMove, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, WholeMatch,
                         ::testing::Values(MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick, MyGameMode::Arrow),
                         [](const ::testing::TestParamInfo<MyGameMode>& param) { return std::string(toString(param.param)); });

TEST(WholeMatch, DevicesWithDifferentRandomSourcesPlayTheSameComputerMatch) {
  for (MyGameMode mode : {MyGameMode::Arrow, MyGameMode::Master}) {
    const MatchResult a = playMatch(mode, 5, 101);
    const MatchResult b = playMatch(mode, 5, 202);
    EXPECT_EQ(a.turnOrder, b.turnOrder) << toString(mode);
    EXPECT_EQ(a.finishingOrder, b.finishingOrder) << toString(mode);
    EXPECT_DOUBLE_EQ(a.seconds, b.seconds) << toString(mode);
  }
}

}  // namespace
}  // namespace quorvana
