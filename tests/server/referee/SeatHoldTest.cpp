// Players who drop and players who are not there: a dropped seat is held and taken back, the
// computer plays it past the hold and to the end, a silent player's turns are played by the
// server (AUTO) and, after a few in a row, by the computer until he acts again. Every device,
// the one that came back included, ends the match with the referee's order and verified dice.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "RefereeTable.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::server::referee::test {
namespace {

bool logged(const RefereeTable& table, const std::string& prefix, const std::string& part = {}) {
  return std::any_of(table.logLines().begin(), table.logLines().end(), [&](const std::string& line) {
    return line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos;
  });
}

// Seat states ("1;away;60") that reached device `i`.
std::vector<std::string> seatStatesSeen(RefereeTable& table, int i) {
  std::vector<std::string> states;
  for (const Received& r : table.device(i).seen)
    if (r.code == kSeatState && r.sender == kRefereeActor) states.push_back(std::get<std::string>(r.content));
  return states;
}

void expectSameEndEverywhere(RefereeTable& table, const std::string& what) {
  const auto order = table.referee().finishingOrder();
  // Nobody left: every seat, the dropped one too, has its place.
  EXPECT_EQ(order.size(), table.referee().seatNames().size()) << what;
  for (int i = 0; i < table.devices(); ++i) {
    const Device& d = table.device(i);
    if (d.gone) continue;
    EXPECT_TRUE(d.over) << what << " device " << i;
    EXPECT_EQ(d.match.finishedOrder(), order) << what << " device " << i;
    EXPECT_EQ(rules::stateText(d.board()), rules::stateText(table.referee().state())) << what << " device " << i;
    EXPECT_EQ(d.verdict, "Dice verified") << what << " device " << i;
    EXPECT_EQ(d.resyncs, 0) << what << " device " << i;
  }
}

TEST(SeatHoldTest, ADroppedPlayerIsHeldPlayedForAndTakesHisSeatBackWhereverTheMatchStands) {
  struct Case {
    const char* what;
    int humans, bots;
    const char* variant;
    double backAfterMs;  // < 0: never comes back
  };
  const Case cases[] = {
      {"back within the hold", 3, 0, "Classic", 25000},
      {"back within the hold, Arrow", 2, 1, "Arrow", 8000},
      {"back after the computer took over", 2, 0, "Master", 150000},
      {"never back", 2, 1, "Quick", -1},
      {"never back, alone with computers", 1, 2, "Classic", -1},
  };
  std::uint32_t netSeed = 40;
  for (const Case& c : cases) {
    for (int run = 0; run < 2; ++run, ++netSeed) {
      const std::string what = std::string(c.what) + " net " + std::to_string(netSeed);
      RefereeTable table(c.humans, c.bots, c.variant, netSeed);
      const int dropped = c.humans - 1;
      table.start();
      table.runUntil([&] { return table.referee().drawCount() >= 25; });
      ASSERT_TRUE(table.referee().running()) << what;
      const std::string seat = std::to_string(table.device(dropped).seat);
      table.drop(dropped);
      EXPECT_EQ(table.referee().heldAccounts(), std::vector<std::string>{table.device(dropped).name}) << what;
      if (c.backAfterMs >= 0) {
        const double back = table.now() + c.backAfterMs;
        table.runUntil([&] { return table.now() >= back || !table.referee().running(); });
        ASSERT_TRUE(table.referee().running()) << what << ": the others finished before he came back";
        ASSERT_EQ(table.rejoin(dropped), MatchReferee::RejoinRefusal::None) << what;
        EXPECT_TRUE(table.referee().heldAccounts().empty()) << what;
      }
      table.run();
      EXPECT_EQ(table.device(dropped).resumes, c.backAfterMs >= 0 ? 1 : 0) << what;
      expectSameEndEverywhere(table, what);
      for (int i = 0; i < dropped; ++i) {
        const auto states = seatStatesSeen(table, i);
        EXPECT_NE(std::find(states.begin(), states.end(), seat + ";away;60"), states.end()) << what;
        const bool computer = std::find(states.begin(), states.end(), seat + ";computer;0") != states.end();
        EXPECT_EQ(computer, c.backAfterMs < 0 || c.backAfterMs > 60000) << what;
        if (c.backAfterMs >= 0) {
          EXPECT_EQ(states.back(), seat + ";here;0") << what;
        }
      }
      if (::testing::Test::HasFailure()) {
        for (const auto& l : table.logLines()) std::cerr << l << "\n";
        return;
      }
    }
  }
}

// Nobody is left to watch a match whose every player dropped: once the holds ran out the server
// plays it out at once (not at the pace devices mirror), so the room does not stay for minutes.
TEST(SeatHoldTest, AMatchEveryPlayerDroppedFromIsPlayedOutOnceTheHoldsRunOut) {
  for (const char* variant : {"Quick", "Classic"}) {
    RefereeTable table(2, 1, variant, 12);
    table.start();
    table.runUntil([&] { return table.referee().drawCount() >= 10; });
    table.drop(0);
    table.drop(1);
    const double dropped = table.now();
    table.run();
    EXPECT_FALSE(table.referee().running()) << variant;
    EXPECT_EQ(table.referee().finishingOrder().size(), 3u) << variant;
    EXPECT_LT(table.now() - dropped, 60000 + 2000) << variant << ": played at the devices' pace with nobody there";
  }
}

TEST(SeatHoldTest, ARejoinForAnotherSeatAfterALeaveOrAfterTheEndIsRefusedAndChangesNothing) {
  RefereeTable table(3, 0, "Classic", 8);
  table.start();
  table.runUntil([&] { return table.referee().drawCount() >= 10; });
  table.leave(2);
  table.drop(1);
  const std::string before = rules::stateText(table.referee().state());
  EXPECT_EQ(table.referee().mayRejoin("Z0F0F0F0F0F0F0F0"), MatchReferee::RejoinRefusal::NotYourSeat);
  EXPECT_EQ(table.referee().mayRejoin(table.device(0).name), MatchReferee::RejoinRefusal::NotYourSeat);  // he is there
  EXPECT_EQ(table.rejoin(2), MatchReferee::RejoinRefusal::SeatLeft);
  EXPECT_EQ(rules::stateText(table.referee().state()), before);
  EXPECT_TRUE(table.device(1).gone);
  table.run();
  EXPECT_FALSE(table.referee().running());
  EXPECT_EQ(table.rejoin(1), MatchReferee::RejoinRefusal::MatchOver);
  EXPECT_EQ(table.device(1).resumes, 0);
}

TEST(SeatHoldTest, ASilentPlayerGetsAutoTurnsThenTheComputerUntilHeActsAgain) {
  for (std::uint32_t netSeed : {9u, 10u}) {
    RefereeTable table(2, 1, "Classic", netSeed);
    Device& silent = table.device(1);
    silent.silent = true;
    table.start();
    const std::string seat = std::to_string(silent.seat);
    table.runUntil([&] {
      const auto states = seatStatesSeen(table, 0);
      return !states.empty() && states.back() == seat + ";computer;0";
    });
    ASSERT_TRUE(table.referee().running()) << netSeed;
    // Exactly three AUTO turns in a row, marked on every device, before the computer took over.
    for (int i = 0; i < table.devices(); ++i) EXPECT_EQ(table.device(i).autoTurnsSeen, 3) << netSeed << " device " << i;
    EXPECT_TRUE(logged(table, "referee_computer_plays", "player=" + silent.name));
    // He acts again: the seat is his from then on, and his device plays it to the end.
    table.runUntil([&] { return table.referee().seatOnTurn() != silent.seat; });
    silent.silent = false;
    table.send(1, kTakeBack, std::int32_t{silent.seat});
    table.run();
    EXPECT_TRUE(logged(table, "referee_player_back", silent.name)) << netSeed;
    EXPECT_EQ(seatStatesSeen(table, 0).back(), seat + ";here;0") << netSeed;
    expectSameEndEverywhere(table, "silent net " + std::to_string(netSeed));
    // The server moved his pawns meanwhile: none stands where a passed turn would leave it.
    EXPECT_TRUE(logged(table, "referee_auto_turn", "in_a_row=3"));
    if (::testing::Test::HasFailure())
      for (const auto& l : table.logLines()) std::cerr << l << "\n";
  }
}

}  // namespace
}  // namespace quorvana::server::referee::test
