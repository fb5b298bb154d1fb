// The referee under a network that delays, batches and holds messages: whole matches end with
// one finishing order everywhere and dice every device verifies; a dishonest server, a
// modified client and a drifted device are each caught.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "RefereeTable.h"
#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"
#include "server/referee/RefereeCodes.h"
#include "rules/PositionText.h"

namespace quorvana::server::referee::test {
namespace {

// Every device saw the same end: the referee's order and position, and verified dice.
void expectAgreement(RefereeTable& table, const char* what) {
  const auto& order = table.referee().finishingOrder();
  ASSERT_FALSE(order.empty()) << what;
  for (int i = 0; i < table.devices(); ++i) {
    Device& d = table.device(i);
    if (!table.room().isMember(d.peer)) continue;
    EXPECT_TRUE(d.over) << what << " device " << i;
    EXPECT_EQ(d.match.finishedOrder(), order) << what << " device " << i;
    EXPECT_EQ(rules::stateText(d.board()), rules::stateText(table.referee().state())) << what << " device " << i;
  }
}

bool sawFrom(const Device& d, int actor, int code) {
  return std::any_of(d.seen.begin(), d.seen.end(), [&](const Received& r) { return r.sender == actor && r.code == code; });
}

TEST(RefereeTest, WholeMatchesOverADelayingNetworkEndAlikeEverywhereWithVerifiedDice) {
  struct Case {
    int humans, bots;
    const char* variant;
  };
  const Case cases[] = {{2, 0, "Classic"}, {2, 2, "Master"}, {4, 0, "Quick"}, {3, 1, "Arrow"}, {1, 3, "Arrow"}, {2, 0, "Master"}};
  std::uint32_t netSeed = 1;
  for (const Case& c : cases) {
    for (int run = 0; run < 2; ++run, ++netSeed) {
      const std::string what = std::string(c.variant) + " " + std::to_string(c.humans) + "+" + std::to_string(c.bots) +
                               " net " + std::to_string(netSeed);
      RefereeTable table(c.humans, c.bots, c.variant, netSeed);
      table.start();
      // A device's messages are held now and then and reach it in one batch.
      table.runUntil([&] { return table.referee().drawCount() >= 30; });
      table.hold(1, 4000);
      table.run();
      expectAgreement(table, what.c_str());
      if (::testing::Test::HasFailure()) {
        std::cerr << what << " at " << table.now() << " ms, " << table.referee().drawCount() << " draws, running "
                  << table.referee().running() << ", turn " << table.referee().seatOnTurn() << "\n";
        for (const auto& l : table.logLines()) std::cerr << l << "\n";
        return;
      }
      for (int i = 0; i < table.devices(); ++i) {
        const Device& d = table.device(i);
        EXPECT_EQ(d.verdict, "Dice verified") << what;
        EXPECT_TRUE(d.refusals.empty()) << what << " device " << i << " refused " << d.refusals.front();
        EXPECT_EQ(d.resyncs, 0) << what;
        EXPECT_TRUE(d.dice.commitmentBeforeFirstRoll()) << what;
        // The commitment read before the first roll is the hash of the seed revealed at the end.
        const fairdice::MatchRecord& seen = d.dice.record();
        const auto seed = fairdice::fromHex(seen.seed);
        ASSERT_TRUE(seed && seed->size() == fairdice::kSeedBytes) << what;
        fairdice::Seed bytes;
        std::copy(seed->begin(), seed->end(), bytes.begin());
        const fairdice::Digest digest = fairdice::commitment(bytes, seen.room, seen.matchId);
        EXPECT_EQ(fairdice::toHex(digest.data(), digest.size()), seen.commitment) << what;
      }
    }
  }
}

// Seats that finish before their devices' hand-overs arrive (a slow link), even after the
// match ended: each late hand-over is an honest device's, relayed or let go, never refused.
// This network once ended a Quick match on a hand-over refused as "not started".
TEST(RefereeTest, LateHandOversOfFinishedSeatsAreNoFault) {
  RefereeTable table(4, 0, "Quick", 294006);
  table.start();
  table.runUntil([&] { return table.referee().drawCount() >= 30; });
  table.hold(1, 4000);
  table.run();
  expectAgreement(table, "Quick 4+0 net 294006");
  for (int i = 0; i < table.devices(); ++i) EXPECT_TRUE(table.device(i).refusals.empty()) << "device " << i << " refused " << table.device(i).refusals.front();
}

TEST(RefereeTest, AServerThatAltersOneRollIsReportedWithThatRoll) {
  RefereeTable table(2, 2, "Classic", 7);
  table.referee().setDrawHook([](std::uint64_t n, int faces, int value) { return n == 9 ? value % faces + 1 : value; });
  table.start();
  table.run();
  for (int i = 0; i < table.devices(); ++i) EXPECT_EQ(table.device(i).verdict, "Dice could not be verified: roll 9");
}

TEST(RefereeTest, AModifiedClientIsRefusedAndNobodyElseSeesWhatItSent) {
  RefereeTable table(3, 1, "Classic", 11);
  Device& cheat = table.device(1);  // seat 1; seat 0 begins
  const int actor = table.room().actorOf(cheat.peer);
  bool cheated = false;
  cheat.onOwnRoll = [&](Device& d, int value, const std::vector<int>& movable) {
    if (cheated) return;
    for (int pawn = 0; pawn < 4; ++pawn) {
      if (std::find(movable.begin(), movable.end(), pawn) != movable.end()) continue;
      cheated = true;
      table.send(1, kPawnMove, std::to_string(pawn) + ";" + std::to_string(d.seat) + ";" + std::to_string(value));
      table.send(1, kRollRequest, std::int32_t{d.seat});  // a roll while its move is awaited
      return;
    }
  };
  table.start();
  table.send(1, kRollRequest, std::int32_t{1});  // out of turn
  table.send(1, kDiceRoll, std::string("6;1"));  // a roll value of its own
  table.send(1, kPawnMove, std::string("0;0;6"));  // a move for another player
  table.send(1, kNextPlayerTurn, std::int32_t{1});  // a turn end out of turn
  table.send(1, kStateSync, std::string("1"));      // the referee's own message
  table.send(1, kPawnMove, std::string("garbage"));
  table.run();
  ASSERT_TRUE(cheated) << "the cheat never had a pawn that could not move";
  const std::vector<std::string> expected = {"NotYourTurn", "RollValue", "ForgedSender", "NotYourTurn",
                                             "RefereeOnly", "Malformed", "PawnMayNotMove", "RollNotAwaited"};
  EXPECT_EQ(cheat.refusals, expected);
  for (int i = 0; i < table.devices(); ++i) {
    if (i == 1) continue;
    const Device& d = table.device(i);
    EXPECT_FALSE(sawFrom(d, actor, kDiceRoll)) << i;
    EXPECT_FALSE(sawFrom(d, actor, kRollRequest)) << i;
    EXPECT_FALSE(sawFrom(d, actor, kStateSync)) << i;
    EXPECT_TRUE(d.refusals.empty()) << i;
    for (const Received& r : d.seen)
      if (r.sender == actor && r.code == kPawnMove) {
        const auto* text = std::get_if<std::string>(&r.content);
        ASSERT_TRUE(text);
        EXPECT_EQ((*text)[2], '1') << "only its own moves reach the others: " << *text;
      }
  }
  expectAgreement(table, "after the cheat");
}

TEST(RefereeTest, ADeviceThatKeepsBeingRefusedIsClosedAndTheRoomGoesOn) {
  RefereeTable table(3, 0, "Classic", 5);
  table.start();
  for (int i = 0; i < RefereeSettings{}.refusalsBeforeClose; ++i) table.send(2, kDiceRoll, std::string("6;2"));
  table.run();
  EXPECT_FALSE(table.room().isMember(table.device(2).peer));
  EXPECT_EQ(table.device(2).refusals.size(), static_cast<std::size_t>(RefereeSettings{}.refusalsBeforeClose));
  EXPECT_NE(std::find(table.logLines().begin(), table.logLines().end(), "closed " + table.device(2).name), table.logLines().end());
  EXPECT_EQ(table.device(0).match.finishedOrder(), table.device(1).match.finishedOrder());
  EXPECT_EQ(table.device(0).match.finishedOrder(), table.referee().finishingOrder());
}

TEST(RefereeTest, ADriftedDeviceIsResyncedSilentlyAndFinishesWithTheSameOrder) {
  RefereeTable table(2, 2, "Classic", 3);
  Device& drifted = table.device(1);
  // Once 20 draws are done, device 1's copy goes wrong during its own turn: a computer seat's
  // pawn stands elsewhere and that seat's home lock reads closed (which only that seat's own
  // capture could mend), so its hash at this turn's end differs.
  bool corrupted = false;
  drifted.onOwnRoll = [&](Device& d, int, const std::vector<int>&) {
    if (corrupted || table.referee().drawCount() < 20) return;
    corrupted = true;
    rules::BoardState wrong = d.board();
    wrong.place(rules::PawnId{3, 2}, 17);
    wrong.seats[2].canEnterHome = false;
    d.match = rules::MatchMachine(wrong);
  };
  table.start();
  table.run();
  ASSERT_TRUE(corrupted);
  EXPECT_GE(drifted.resyncs, 1);
  EXPECT_TRUE(std::any_of(table.logLines().begin(), table.logLines().end(),
                          [](const std::string& line) { return line.rfind("referee_resync", 0) == 0 && line.find("referee_state=") != std::string::npos; }));
  expectAgreement(table, "after the resync");
}

TEST(RefereeTest, TheTurnClockPassesASilentPlayersTurns) {
  RefereeTable table(2, 1, "Classic", 9);
  table.device(1).silent = true;
  table.start();
  table.run(/*limitMs=*/8 * 3.6e6);  // every round waits out the silent player's clock
  EXPECT_TRUE(std::any_of(table.logLines().begin(), table.logLines().end(),
                          [](const std::string& line) { return line.rfind("referee_turn_passed", 0) == 0; }));
  expectAgreement(table, "with a silent player");
  if (::testing::Test::HasFailure())
    for (const auto& l : table.logLines()) std::cerr << l << "\n";
  // The silent seat never moved a pawn.
  for (const auto& pawn : table.referee().state().seats[1].pawns) EXPECT_EQ(pawn.position, rules::kYard);
}

TEST(RefereeTest, AStartThatLeavesAMemberOutOrNamesAStrangerStartsNothing) {
  for (const char* list : {"A0F0F0F0F0F0F0F0;_BOT0", "A0F0F0F0F0F0F0F0;B0F0F0F0F0F0F0F0;Z0", "A0F0F0F0F0F0F0F0"}) {
    RefereeTable table(2, 0, "Classic", 2);
    table.send(0, kStartGame, std::string(list));
    table.send(0, kRollRequest, std::int32_t{0});
    table.run(60000);
    EXPECT_FALSE(table.referee().running()) << list;
    EXPECT_EQ(table.device(0).refusals, std::vector<std::string>{"NotStarted"}) << list;
    EXPECT_TRUE(std::any_of(table.logLines().begin(), table.logLines().end(),
                            [](const std::string& line) { return line.rfind("referee_start_refused", 0) == 0; }))
        << list;
  }
}

TEST(RefereeTest, AMissingOrMalformedClientSeedIsReplacedAndLogged) {
  RefereeTable table(2, 0, "Classic", 4);
  table.start({1});
  table.run();
  EXPECT_TRUE(std::any_of(table.logLines().begin(), table.logLines().end(), [&](const std::string& line) {
    return line.rfind("referee_client_seed_replaced", 0) == 0 && line.find(table.device(1).name) != std::string::npos;
  }));
  for (const auto& seed : table.referee().record().clientSeeds) EXPECT_TRUE(fairdice::validClientSeed(seed));
  EXPECT_EQ(table.device(0).verdict, "Dice verified");
}

}  // namespace
}  // namespace quorvana::server::referee::test
