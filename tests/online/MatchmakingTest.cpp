// Matchmaking and the computer fill-in across devices on the in-process room hub: the timeline
// of a room nobody else joins, seats that always fill, the same seats on every device of a
// match, work of one room that never reaches the next, running matches that keep their seats,
// a failed public room creation, and start events that count only from the master client.
#include <gtest/gtest.h>

#include <algorithm>

#include "menus/ControlAvatars.h"
#include "online/OnlineManager.h"
#include "online/RoomTable.h"
#include "platform/services/local/LocalRoomClient.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"

namespace quorvana::testing {
namespace {

bool hasComputer(const std::vector<std::string>& ids) {
  return std::any_of(ids.begin(), ids.end(), [](const std::string& id) { return id.find("_BOT") != std::string::npos; });
}

// Times after the room was joined: the wait runs out at 5 s, slot i gets its computer between
// 8 + i and 8.9 + i s, and the match loads 3 s after the last one.
TEST(Matchmaking, ARoomNobodyJoinsGetsComputerPlayersOnTheTimeline) {
  for (MyGameType type : {MyGameType::TwoPlayer, MyGameType::FourPlayer}) {
    SCOPED_TRACE(toString(type));
    RoomTable table(1);
    table.matchmake(0, type);
    ASSERT_TRUE(table.waitInRoom(0));
    const double joined = table.driver().time();
    const int seats = type == MyGameType::TwoPlayer ? 1 : 3;
    for (int slot = 0; slot < seats; ++slot) {
      ASSERT_TRUE(table.runUntil([&] { return !table.opponents(0)[static_cast<std::size_t>(slot)].empty(); }, 15.0));
      const double at = table.driver().time() - joined;
      EXPECT_GE(at, 8.0 + slot - 0.06);
      EXPECT_LE(at, 8.9 + slot + 0.11);
      EXPECT_EQ(table.opponents(0)[static_cast<std::size_t>(slot)], "_BOT" + std::to_string(slot));
      // A computer's name is never a guest's.
      const std::string& name = GameManager::Instance(*table.device(0).world).opponentsNames[static_cast<std::size_t>(slot)];
      EXPECT_FALSE(name.empty() || name.starts_with("Guest")) << name;
    }
    const double last = table.driver().time();
    ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0); }, 5.0));
    EXPECT_NEAR(table.driver().time() - last, 3.0, 0.11);
    table.run(0.5);
    EXPECT_EQ(table.matchSeats(0).size(), static_cast<std::size_t>(seats + 1));
  }
}

// A player who asked to wait for people: no computer before 60 s after the room was joined
// (then the room closes and fills 3 s later), and a person who comes meanwhile takes the seat.
TEST(Matchmaking, APlayerWhoWaitsForPeopleGetsComputersOnlyAfterSixtySeconds) {
  {
    RoomTable table(1);
    GameManager::Instance(*table.device(0).world).waitForHumans = true;
    table.matchmake(0, MyGameType::TwoPlayer);
    ASSERT_TRUE(table.waitInRoom(0));
    const double joined = table.driver().time();
    ASSERT_TRUE(table.runUntil([&] { return hasComputer(table.opponents(0)); }, 70.0));
    EXPECT_GE(table.driver().time() - joined, 63.0 - 0.06);
    EXPECT_LE(table.driver().time() - joined, 63.9 + 0.11);
  }
  {
    RoomTable table(2);
    GameManager::Instance(*table.device(0).world).waitForHumans = true;
    table.matchmake(0, MyGameType::TwoPlayer);
    ASSERT_TRUE(table.waitInRoom(0));
    table.run(40.0);
    EXPECT_FALSE(hasComputer(table.opponents(0)));
    table.matchmake(1, MyGameType::TwoPlayer);
    ASSERT_TRUE(table.waitInRoom(1));
    ASSERT_EQ(table.room(0), table.room(1));
    ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0) && table.inMatch(1); }, 10.0));
    EXPECT_FALSE(hasComputer(table.matchSeats(0)));
  }
}

TEST(Matchmaking, AJoinerWhoseDataCannotBeFetchedIsSeatedAndTheMatchStarts) {
  for (bool transport : {false, true}) {
    SCOPED_TRACE(transport ? "no answer" : "refused");
    RoomTable table(2);
    table.matchmake(0, MyGameType::TwoPlayer);
    ASSERT_TRUE(table.waitInRoom(0));
    table.device(0).backend->failNext("getUserData", 1, transport);
    table.matchmake(1, MyGameType::TwoPlayer);
    ASSERT_TRUE(table.waitInRoom(1));
    ASSERT_EQ(table.room(0), table.room(1));
    const double arrived = table.driver().time();
    // Seated at once with the default name, so the start follows 3 s later: no computer.
    ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0) && table.inMatch(1); }, 5.0));
    EXPECT_LT(table.driver().time() - arrived, 4.0);
    EXPECT_EQ(GameManager::Instance(*table.device(0).world).opponentsNames[0], OnlineManager::kDefaultOpponentName);
    EXPECT_FALSE(hasComputer(table.matchSeats(0)));
    table.run(1.0);
    EXPECT_EQ(table.matchSeats(0), table.matchSeats(1));
  }
}

// A four-player room of three humans and a computer: the third human drops while the master's
// start is on its way. Whether the second device learns of the leave before or after the
// start, both remaining devices seat the same players in the same order.
TEST(Matchmaking, AThirdHumanDroppingDuringTheStartLeavesTheSameSeatsEverywhere) {
  for (bool leaveArrivesFirst : {false, true}) {
    SCOPED_TRACE(leaveArrivesFirst ? "the leave arrives before the start" : "the start arrives before the leave");
    RoomTable table(3);
    table.matchmake(0, MyGameType::FourPlayer);
    ASSERT_TRUE(table.waitInRoom(0));
    table.matchmake(1, MyGameType::FourPlayer);
    table.matchmake(2, MyGameType::FourPlayer);
    ASSERT_TRUE(table.waitInRoom(1) && table.waitInRoom(2));
    // The computer takes the fourth seat; the master's 3-second start delay begins.
    OnlineManager* master = table.device(0).online();
    ASSERT_TRUE(table.runUntil([&] { return master->IsInvoking("startGameScene"); }, 20.0));
    if (leaveArrivesFirst) {
      // The master does not hear of the leave before it starts; the second device does.
      table.device(0).rooms->holdIncoming();
      table.device(2).online()->leaveRoom();
      ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0); }, 5.0));
      table.device(0).rooms->releaseIncoming();
    } else {
      ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0); }, 5.0));
      table.device(2).online()->leaveRoom();  // in the frame of the start: behind it at the second device
    }
    ASSERT_TRUE(table.runUntil([&] { return table.inMatch(1); }, 5.0));
    table.run(1.0);
    const auto seats = table.matchSeats(0);
    EXPECT_EQ(seats.size(), 4u);
    EXPECT_EQ(seats, table.matchSeats(1));
  }
}

TEST(Matchmaking, LeavingWhileComputersArePendingLeavesNoStaleComputerInTheNextRoom) {
  RoomTable table(2);
  table.matchmake(0, MyGameType::FourPlayer);
  ASSERT_TRUE(table.waitInRoom(0));
  table.matchmake(1, MyGameType::FourPlayer);
  ASSERT_TRUE(table.waitInRoom(1));
  // The master's fill-in reaches the joiner, whose computers appear one a second from now.
  ASSERT_TRUE(table.runUntil([&] { return table.device(1).logHas("Received event: 173 Sender ID: 1"); }, 20.0));
  OnlineManager* joiner = table.device(1).online();
  {
    WorldScope scope(*table.device(1).world);
    joiner->leaveRoom();
  }
  ASSERT_TRUE(table.runUntil([&] { return !table.device(1).rooms->inRoom(); }, 2.0));
  table.matchmake(1, MyGameType::FourPlayer, 200);  // another stake: a room of its own
  ASSERT_TRUE(table.waitInRoom(1));
  const double joined = table.driver().time();
  table.runUntil([&] { return hasComputer(table.opponents(1)); }, 7.5);
  EXPECT_GE(table.driver().time() - joined, 7.0) << "no computer of the old room reached the new one";
  EXPECT_FALSE(hasComputer(table.opponents(1)));
}

TEST(Matchmaking, ARunningMatchKeepsItsSeatsWhenTheMasterLeaves) {
  RoomTable table(2);
  table.matchmake(0, MyGameType::FourPlayer);
  ASSERT_TRUE(table.waitInRoom(0));
  table.matchmake(1, MyGameType::FourPlayer);
  ASSERT_TRUE(table.runUntil([&] { return table.inMatch(0) && table.inMatch(1); }, 30.0));
  table.run(1.0);
  const auto seats = table.opponents(1);
  ASSERT_EQ(std::count_if(seats.begin(), seats.end(), [](const std::string& id) { return !id.empty(); }), 3);
  table.device(0).online()->leaveRoom();  // the second device becomes master during the match
  table.run(15.0);
  EXPECT_EQ(table.opponents(1), seats);
  EXPECT_FALSE(table.device(1).online()->IsInvoking("StartGameWithBots"));
  EXPECT_FALSE(table.device(1).online()->IsInvoking("AddBots"));
}

TEST(Matchmaking, AFailedCreationOfAPublicRoomLooksForAPublicRoomAgain) {
  RoomTable table(1);
  GameManager& gm = GameManager::Instance(*table.device(0).world);
  gm.type = MyGameType::TwoPlayer;
  gm.requiredPlayers = 2;
  gm.mode = MyGameMode::Classic;
  gm.payoutCoins = 100;
  {
    WorldScope scope(*table.device(0).world);
    table.device(0).online()->onCreateRoomFailed(RoomFailure{"BadOptions", "refused"});
  }
  table.run(0.5);
  EXPECT_FALSE(table.device(0).rooms->inRoom()) << "not at once";
  ASSERT_TRUE(table.waitInRoom(0, 3.0));
  const auto& properties = table.device(0).rooms->currentRoom().customProperties;
  EXPECT_EQ(std::get<std::string>(properties.at("m")), "ClassicTwoPlayer100");
  EXPECT_FALSE(properties.count("bt")) << "no dice in a room: the server rolls";
  EXPECT_FALSE(properties.count("pc"));
}

TEST(Matchmaking, StartEventsAndTheFillInCountOnlyFromTheMaster) {
  RoomTable table(3);
  table.matchmake(0, MyGameType::FourPlayer);
  ASSERT_TRUE(table.waitInRoom(0));
  table.matchmake(1, MyGameType::FourPlayer);
  table.matchmake(2, MyGameType::FourPlayer);
  ASSERT_TRUE(table.waitInRoom(1) && table.waitInRoom(2));
  table.run(0.5);
  // The third device is no master: neither its start nor its fill-in counts.
  table.device(2).rooms->raiseEvent(code(NetEventCode::StartGame), std::string("x"));
  table.device(2).rooms->raiseEvent(code(NetEventCode::StartWithBots), std::monostate{});
  table.run(1.0);
  EXPECT_FALSE(table.inMatch(1));
  EXPECT_FALSE(hasComputer(table.opponents(1)));
  EXPECT_TRUE(table.device(1).logHas("Start ignored: not from the master client"));
  EXPECT_TRUE(table.device(1).logHas("Computer fill-in ignored: not from the master client"));
}

}  // namespace
}  // namespace quorvana::testing
