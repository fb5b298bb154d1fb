// The order the books pay a refereed match by: a computer keeps its place, so a person who
// came second behind a computer is paid as second (in a two-seat match: nothing), never as
// the winner.
#include <gtest/gtest.h>

#include "RefereeTable.h"
#include "server/net/RoomReferee.h"

namespace quorvana::server::net {
namespace {

TEST(PlacesOrder, AComputerKeepsItsPlaceInTheOrderThePrizesArePaidBy) {
  bool computerWon = false, personWon = false;
  for (std::uint32_t netSeed = 1; netSeed <= 40 && !(computerWon && personWon); ++netSeed) {
    referee::test::RefereeTable table(1, 1, "Quick", netSeed);
    table.start();
    table.run();
    const std::vector<std::string> seats = table.referee().seatNames();
    const std::vector<int> finished = table.referee().finishingOrder();
    ASSERT_EQ(finished.size(), 2u) << "net " << netSeed;
    const std::string person = table.device(0).name;
    const bool computerFirst = referee::MatchReferee::computerSeat(seats[static_cast<std::size_t>(finished[0])]);
    const std::vector<std::string> expected = computerFirst ? std::vector<std::string>{"", person} : std::vector<std::string>{person, ""};
    EXPECT_EQ(placesOrder(table.referee()), expected) << "net " << netSeed;
    (computerFirst ? computerWon : personWon) = true;
  }
  EXPECT_TRUE(computerWon && personWon) << "the seeds played both ends";
}

}  // namespace
}  // namespace quorvana::server::net
