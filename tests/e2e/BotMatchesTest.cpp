// End to end: a real quorvana-server on loopback and real `quorvana bot` processes playing
// whole matches: who meets whom, the computer fill-in's timeline, guest accounts, and a server
// that is killed and started again. Bots run 12 to 50 times faster than the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <boost/asio/ip/tcp.hpp>

#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"
#include "platform/core/World.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"

namespace quorvana::testing {
namespace {

constexpr double kBound = 120.0;  // wall seconds any bot of these tests may take

// The display name the server's friends list shows for `account` (asked by an account of the
// test's own); empty when the server did not answer within 10 s.
std::string displayNameOf(const std::string& serverUrl, const std::string& account) {
  World world;
  NetLoop loop;
  NetBackend backend(loop, world, serverUrl);
  std::string name;
  bool done = false;
  backend.loginWithCustomId("e2e-display-name-check", true, [&](BackendResult login, LoginResult) {
    if (!login.ok) {
      done = true;
      return;
    }
    backend.addFriend(account, [&](BackendResult) {
      backend.getFriends([&](BackendResult, std::vector<FriendEntry> friends) {
        for (const auto& entry : friends)
          if (entry.accountId == account) name = entry.displayName;
        done = true;
      });
    });
  });
  for (int i = 0; i < 1000 && !done; ++i) {
    world.frame(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return name;
}

class BotMatches : public ServerTest {
 protected:
  void TearDown() override {
    bots_.clear();
    ServerTest::TearDown();
  }
  // Bots that must meet run slower, so the second arrives within the first's 5 s wait.
  BotRun& bot(const std::string& name, std::vector<std::string> args, const char* timeScale = "50") {
    bots_.push_back(std::make_unique<BotRun>(folder_, name));
    args.insert(args.end(), {"--time-scale", timeScale});
    bots_.back()->start(server_->url(), args);
    return *bots_.back();
  }
  // Waits for the bot's exit; a failure names its error output.
  void finished(BotRun& run, double seconds = kBound) {
    const auto code = run.wait(seconds);
    ASSERT_TRUE(code) << run.name() << " did not finish\n" << run.err();
    EXPECT_EQ(*code, 0) << run.name() << ": " << run.err();
  }
  static std::string account(BotRun& run) {
    const auto ids = valuesAfter(run.log(), "Logged in as ");
    return ids.empty() ? std::string() : ids.back();
  }
  static std::vector<std::string> players(const nlohmann::json& match) { return match.value("players", std::vector<std::string>{}); }
  static int computers(const nlohmann::json& match) {
    const auto ids = players(match);
    return static_cast<int>(std::count_if(ids.begin(), ids.end(), [](const std::string& id) { return id.find("_BOT") != std::string::npos; }));
  }

  std::vector<std::unique_ptr<BotRun>> bots_;
};

TEST_F(BotMatches, BotsOfOneStakeMeetAndBotsOfAnotherStakeNever) {
  // Started at the same moment, nobody held back: the one who searches second joins the
  // room the first made in the same step.
  BotRun& first = bot("first", {"--variant", "Quick", "--stake", "100"}, "12");
  BotRun& second = bot("second", {"--variant", "Quick", "--stake", "100"}, "12");
  BotRun& other = bot("other", {"--variant", "Quick", "--stake", "200"});
  finished(first);
  finished(second);
  finished(other);
  ASSERT_EQ(first.matches().size(), 1u);
  ASSERT_EQ(second.matches().size(), 1u);
  ASSERT_EQ(other.matches().size(), 1u);
  // Copies, not const: a field a bot did not write reads as null and fails its check.
  auto a = first.matches()[0], b = second.matches()[0], c = other.matches()[0];
  EXPECT_EQ(a["room"], b["room"]);
  EXPECT_EQ(players(a), players(b));
  EXPECT_EQ(computers(a), 0);
  EXPECT_EQ(a["order"], b["order"]) << "both devices saw the same finishing order";
  for (const auto* match : {&a, &b, &c}) EXPECT_EQ((*match)["dice"], "Dice verified");
  EXPECT_NE(c["room"], a["room"]);
  EXPECT_EQ(computers(c), 1);
  const auto ab = players(a);
  EXPECT_EQ(std::count(ab.begin(), ab.end(), account(other)), 0);
}

// Times after the room was joined: the wait runs out at 5 s, the computers come from 8 s, one
// per second, and the match loads 3 s after the last one.
TEST_F(BotMatches, ABotAloneGetsComputerPlayersOnTheTimeline) {
  BotRun& two = bot("two", {"--variant", "Quick"});
  BotRun& four = bot("four", {"--variant", "Quick", "--type", "four"});
  finished(two);
  finished(four);
  for (BotRun* run : {&two, &four}) {
    SCOPED_TRACE(run->name());
    const std::string log = run->log();
    const auto joined = timesOf(log, "Joined room ");
    const auto seated = timesOfLine(log, "PLAYJOINED");
    const auto loaded = timesOf(log, "Load game scene");
    const std::size_t seats = run == &two ? 1 : 3;
    ASSERT_EQ(joined.size(), 1u);
    ASSERT_EQ(seated.size(), seats);
    ASSERT_EQ(loaded.size(), 1u);
    for (std::size_t i = 0; i < seats; ++i) {
      // Slot i within i + 0.9 s after the 8 s mark; a frame of 0.1 s of slack each side.
      EXPECT_GE(seated[i] - joined[0], 8.0 + static_cast<double>(i) - 0.11);
      EXPECT_LE(seated[i] - joined[0], 8.9 + static_cast<double>(i) + 0.21);
    }
    EXPECT_NEAR(loaded[0] - seated.back(), 3.0, 0.21);
    ASSERT_EQ(run->matches().size(), 1u);
    EXPECT_EQ(computers(run->matches()[0]), static_cast<int>(seats));
  }
}

TEST_F(BotMatches, TwoBotsOfAFourPlayerRoomHoldTheSameComputers) {
  BotRun& first = bot("first", {"--variant", "Quick", "--type", "four", "--stake", "400"}, "12");
  BotRun& second = bot("second", {"--variant", "Quick", "--type", "four", "--stake", "400"}, "12");
  finished(first);
  finished(second);
  ASSERT_EQ(first.matches().size(), 1u);
  ASSERT_EQ(second.matches().size(), 1u);
  auto a = first.matches()[0], b = second.matches()[0];
  EXPECT_EQ(a["room"], b["room"]);
  EXPECT_EQ(players(a), players(b)) << "the same seats, computer ids included, in the same order";
  EXPECT_EQ(computers(a), 2);
  // The server rolled for everyone, the computers included, and both checked every roll.
  EXPECT_EQ(a["dice"], "Dice verified");
  EXPECT_EQ(b["dice"], "Dice verified");
  EXPECT_EQ(a["order"], b["order"]);
}

TEST_F(BotMatches, AGuestKeepsHisAccountAndItsCoinsOnHisProfile) {
  BotRun& once = bot("phone", {"--variant", "Quick"});
  finished(once);
  const std::string first = account(once);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(once.matches().size(), 1u);
  // The coins are the server's: it took the stake and paid the prize by its own finishing
  // order, in which the computer keeps its place (second behind it is no win), and a later
  // login reads what the server holds.
  auto played = once.matches()[0];  // a copy: the list is read from the file each time
  EXPECT_EQ(played["coinsBefore"], 5000);
  const int stake = played["stake"];
  const bool won = played["order"][0] == account(once);
  EXPECT_EQ(played["coinsAfter"], 5000 + (won ? stake : -stake)) << played.dump();
  const int coins = played["coinsAfter"];
  BotRun& again = bot("phone", {"--variant", "Quick"});
  finished(again);
  EXPECT_EQ(account(again), first);
  ASSERT_EQ(again.matches().size(), 2u);  // the same output file
  EXPECT_EQ(again.matches()[1]["coinsBefore"], coins) << "a later login never resets the coins";
  BotRun& other = bot("tablet", {"--variant", "Quick"});
  finished(other);
  EXPECT_NE(account(other), first);
  for (BotRun* run : {&once, &other}) EXPECT_EQ(displayNameOf(server_->url(), account(*run)), account(*run));
}

TEST_F(BotMatches, AfterTheServerWasKilledTheBotsLogInAgainAndPlayTheirNextMatch) {
  // More matches than the test waits for, so both are still playing when the server goes.
  BotRun& a = bot("a", {"--variant", "Quick", "--games", "100", "--stake", "100"});
  BotRun& b = bot("b", {"--variant", "Quick", "--games", "100", "--stake", "200"});
  for (int i = 0; i < 60 * 50 && (a.matches().empty() || b.matches().empty()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(a.matches().empty()) << a.err();
  ASSERT_FALSE(b.matches().empty()) << b.err();
  const int port = server_->port();
  server_->kill();
  const std::size_t beforeA = a.matches().size(), beforeB = b.matches().size();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  ASSERT_EQ(server_->start(port), port);
  for (int i = 0; i < 90 * 50 && (a.matches().size() <= beforeA || b.matches().size() <= beforeB); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (BotRun* run : {&a, &b}) {
    SCOPED_TRACE(run->name());
    EXPECT_FALSE(run->wait(0.0)) << "still running: " << run->err();
    const std::string log = run->log();
    EXPECT_NE(log.find("Disconnected from the room service"), std::string::npos);
    EXPECT_GE(timesOf(log, "Logged in as ").size(), 2u) << "back at the login scene, logged in by itself";
    EXPECT_GE(timesOf(log, "Login found no answer, again in ").size(), 2u) << "with growing pauses";
    run->kill();
  }
  EXPECT_GT(a.matches().size(), beforeA) << "its next match after the restart";
  EXPECT_GT(b.matches().size(), beforeB);
}

// A bot started against an address where no server runs says so on standard error at once,
// with the address and the cause, keeps trying, and gives up with 3 after its bound.
TEST(BotAlone, AnUnreachableServerIsToldRetriedAndGivenUpOn) {
  const auto folder = testFolder("unreachable");
  int port = 0;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    port = probe.local_endpoint().port();  // free once the probe closes
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port);
  BotRun run(folder, "lonely");
  const auto started = std::chrono::steady_clock::now();
  run.start(url, {"--give-up-after", "4", "--time-scale", "4"});
  bool told = false;
  for (int i = 0; i < 500 && !told; ++i) {
    told = run.err().find("cannot reach " + url + ": ") != std::string::npos;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(told) << "nothing said within 10 s: " << run.err();
  const auto code = run.wait(60.0);
  ASSERT_TRUE(code) << "still running a minute later: " << run.err();
  EXPECT_EQ(*code, 3);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "it kept trying until its bound";
  EXPECT_NE(run.err().find("giving up: " + url + " unreachable for 4 s: "), std::string::npos) << run.err();
  EXPECT_NE(run.err().find("refused"), std::string::npos) << "the cause: " << run.err();
  EXPECT_GE(timesOf(run.log(), "Login found no answer, again in ").size(), 2u) << "it retried";
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvana::testing
