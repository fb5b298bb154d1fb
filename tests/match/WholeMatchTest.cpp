// Whole matches on virtual time, two to four devices joined by the room hub: after every turn
// every device holds the same board, all agree on the finishing order, and no device ever
// speaks for a computer seat or for a player it does not play.
#include "MatchTestSupport.h"

namespace quorvana::test {
namespace {

struct WholeMatchCase {
  const char* name;
  std::vector<MatchSeat> seats;
  MyGameMode mode;
  std::uint64_t seed;
};

class WholeMatch : public ::testing::TestWithParam<WholeMatchCase> {};

TEST_P(WholeMatch, EveryDeviceAgreesTurnByTurnAndOnTheResults) {
  const auto& c = GetParam();
  PlayedMatch played(c.seats, quickBots(c.mode, c.seed));
  played.start();
  ASSERT_TRUE(played.playToTheEnd()) << "the match did not end\n" << played.report();
  played.expectDevicesAgreeTurnByTurn();
  const auto order = played.finishingOrder(0);
  EXPECT_EQ(order.size(), c.seats.size()) << "every player gets a place";
  for (std::size_t d = 0; d < played.match.devices().size(); ++d) {
    EXPECT_EQ(played.finishingOrder(d), order) << "device " << d << "\n" << played.report();
    EXPECT_EQ(played.logCount(d, "Dropped event"), 0u) << "device " << d << " got an event it had to drop";
    EXPECT_EQ(played.match.device(d).http->requestsTo("/api/WiningLevel").size(), 0u)
        << "no prize claimed that no server booked";
  }
  EXPECT_GT(played.turns[0].size(), 10u);
}

const std::vector<MatchSeat> kTwoHumans{{false}, {false}};
const std::vector<MatchSeat> kFourHumans{{false}, {false}, {false}, {false}};
const std::vector<MatchSeat> kOneHumanThreeBots{{true}, {false}, {true}, {true}};
const std::vector<MatchSeat> kTwoHumansTwoBots{{false}, {true}, {false}, {true}};
const std::vector<MatchSeat> kThreePlayers{{false}, {true}, {false}};

INSTANTIATE_TEST_SUITE_P(
    Seats, WholeMatch,
    ::testing::Values(WholeMatchCase{"TwoHumansQuick", kTwoHumans, MyGameMode::Quick, 3},
                      WholeMatchCase{"TwoHumansClassic", kTwoHumans, MyGameMode::Classic, 4},
                      WholeMatchCase{"FourHumansArrow", kFourHumans, MyGameMode::Arrow, 5},
                      WholeMatchCase{"OneHumanThreeBotsMaster", kOneHumanThreeBots, MyGameMode::Master, 6},
                      WholeMatchCase{"TwoHumansTwoBotsClassic", kTwoHumansTwoBots, MyGameMode::Classic, 7},
                      WholeMatchCase{"TwoHumansTwoBotsQuick", kTwoHumansTwoBots, MyGameMode::Quick, 8},
                      WholeMatchCase{"ThreePlayersArrow", kThreePlayers, MyGameMode::Arrow, 9}),
    [](const ::testing::TestParamInfo<WholeMatchCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quorvana::test
