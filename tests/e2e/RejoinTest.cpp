// End to end: players who drop and players who are not there, with a real quorvana-server on
// loopback and real `quorvana bot` processes: a bot killed by its pid mid-match and started
// again takes its seat back and the match ends alike everywhere; one that never comes back is
// played to the end by a labelled computer; one that stops acting gets AUTO turns and then
// the computer. The server's turn ring, seat hold and pace are shortened (the bots run 20 times
// faster than the wall clock); the network's timing is what it is.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"

namespace quorvana::testing {
namespace {

constexpr double kBound = 240.0;  // wall seconds any bot of these tests may take

class Rejoin : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void TearDown() override {
    bots_.clear();
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }
  void startServer(std::vector<std::string> args) {
    args.insert(args.end(), {"--turn-ring-ms", "2000", "--auto-step-ms", "150"});
    server_ = std::make_unique<ServerRun>(folder_ / "data", folder_ / "server.log", args);
    ASSERT_GT(server_->start(), 0) << serverLog();
  }
  std::string serverLog() const { return readFile(folder_ / "server.log"); }
  // A two-player bot of this test's stake; `name` is its device (profile).
  BotRun& bot(const std::string& name, std::vector<std::string> args = {}) {
    bots_.push_back(std::make_unique<BotRun>(folder_, name));
    args.insert(args.end(), {"--time-scale", "20", "--variant", "Quick", "--stake", "100"});
    bots_.back()->start(server_->url(), args);
    return *bots_.back();
  }
  void finished(BotRun& run) {
    const auto code = run.wait(kBound);
    ASSERT_TRUE(code) << run.name() << " did not finish\n" << run.err();
    EXPECT_EQ(*code, 0) << run.name() << ": " << run.err();
  }
  // Waits (bounded) until the bot has asked for `rolls` rolls of its own: it is mid-match.
  static bool rolled(BotRun& run, std::size_t rolls) {
    for (int i = 0; i < 60 * 50; ++i) {
      if (timesOf(run.log(), "Roll asked for player").size() >= rolls) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  bool serverShows(const std::string& text, double seconds) const {
    for (int i = 0; i < seconds * 50; ++i) {
      if (serverLog().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string account(BotRun& run) {
    const auto ids = valuesAfter(run.log(), "Logged in as ");
    return ids.empty() ? std::string() : ids.back();
  }
  // Its match lines (not its event lines).
  static std::vector<nlohmann::json> matchLines(BotRun& run) {
    std::vector<nlohmann::json> lines;
    for (auto& line : run.matches())
      if (!line.contains("event")) lines.push_back(line);
    return lines;
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerRun> server_;
  std::vector<std::unique_ptr<BotRun>> bots_;
};

TEST_F(Rejoin, ABotKilledMidMatchAndStartedAgainPlaysOnInItsSeatAndTheMatchEndsAlike) {
  startServer({});
  BotRun& stays = bot("stays");
  BotRun& drops = bot("drops");
  ASSERT_TRUE(rolled(drops, 4)) << drops.err();
  const std::string dropped = account(drops);
  drops.kill();  // SIGKILL by its pid: its connection ends without a leave
  ASSERT_TRUE(serverShows("event=referee_seat_held", 10)) << serverLog();
  EXPECT_TRUE(stays.logShows(": away", 10)) << "the other device shows the seat reconnecting";
  BotRun& back = bot("drops");  // the same device (profile) again: the same account
  finished(stays);
  finished(back);
  EXPECT_EQ(account(back), dropped);
  EXPECT_NE(serverLog().find("event=referee_seat_taken_back"), std::string::npos);
  const auto kept = matchLines(stays), resumed = matchLines(back);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(resumed.size(), 1u) << "the match it came back to, not a new one";
  EXPECT_EQ(kept[0]["room"], resumed[0]["room"]);
  EXPECT_EQ(kept[0]["order"], resumed[0]["order"]) << "the same finishing order on both devices";
  EXPECT_EQ(kept[0]["order"].size(), 2u) << "the dropped player kept his place";
  EXPECT_EQ(resumed[0]["dice"], "Dice verified") << "the dice it missed were handed over too";
  EXPECT_EQ(kept[0]["dice"], "Dice verified");
  EXPECT_NE(back.matches()[0].value("event", ""), "") << "it said it went back to its match";
  // His stake was booked at the start and the result settles it: the prize for first place,
  // nothing more for second.
  const bool won = resumed[0]["order"][0] == dropped;
  const int before = resumed[0]["coinsBefore"], after = resumed[0]["coinsAfter"];
  if (won) {
    EXPECT_GT(after, before);
  } else {
    EXPECT_EQ(after, before);
  }
}

TEST_F(Rejoin, ABotThatNeverComesBackIsPlayedToTheEndByALabelledComputer) {
  startServer({"--seat-hold-ms", "3000"});
  BotRun& stays = bot("stays");
  BotRun& drops = bot("drops");
  ASSERT_TRUE(rolled(drops, 4)) << drops.err();
  const std::string dropped = account(drops);
  drops.kill();
  finished(stays);
  EXPECT_NE(serverLog().find("event=referee_computer_plays"), std::string::npos) << serverLog();
  EXPECT_NE(serverLog().find("why=\"the hold ran out\""), std::string::npos);
  EXPECT_TRUE(stays.logShows(": computer", 1)) << "the seat carries the CPU mark";
  const auto kept = matchLines(stays);
  ASSERT_EQ(kept.size(), 1u);
  const auto order = kept[0]["order"].get<std::vector<std::string>>();
  EXPECT_EQ(order.size(), 2u);
  EXPECT_NE(std::find(order.begin(), order.end(), dropped), order.end()) << "the computer kept his pawns and place";
}

TEST_F(Rejoin, ABotThatStopsActingGetsAutoTurnsAndAfterThreeTheComputerPlaysIt) {
  startServer({});
  BotRun& plays = bot("plays");
  BotRun& idle = bot("idle", {"--idle-after-turns", "2"});
  finished(plays);
  finished(idle);
  const std::string log = plays.log();
  // Marked AUTO on both devices, three in a row, then the computer plays the seat.
  for (BotRun* run : {&plays, &idle}) {
    SCOPED_TRACE(run->name());
    EXPECT_FALSE(timesOf(run->log(), ", 3 in a row").empty());
    EXPECT_TRUE(timesOf(run->log(), ", 4 in a row").empty()) << "the computer, not AUTO, after three";
    EXPECT_FALSE(timesOf(run->log(), ": computer").empty());
  }
  EXPECT_NE(serverLog().find("why=\"3 AUTO turns in a row\""), std::string::npos) << serverLog();
  const auto a = matchLines(plays), b = matchLines(idle);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0]["order"], b[0]["order"]);
  EXPECT_EQ(a[0]["order"].size(), 2u);
}

}  // namespace
}  // namespace quorvana::testing
