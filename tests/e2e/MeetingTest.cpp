// End to end: players who search at the same moment meet. Twenty `quorvana bot` processes
// are started within the same 100 ms against a real quorvana-server, none held back; each
// round ends once every bot has its match scene loaded, when the rooms and seats are known.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"

namespace quorvana::testing {
namespace {

constexpr int kBots = 20;
constexpr int kRounds = 5;
constexpr double kRoundBound = 90.0;  // wall seconds for every bot of a round to reach its match
// Twice the wall clock: the room's 5 s wait for players is 2.5 s of wall time, more than the
// start-up of twenty processes takes on a slow machine, so a bot left alone is a fault.
const char* const kTimeScale = "2";

struct Seated {
  std::string room;
  // The seats the master client started the match with ("master;id0;id1;id2"), as this bot
  // read them; empty on the master itself.
  std::string seats;
  bool noFreeSeat = false;
};

// What a bot's log says of its last room: the room, the seats it started with.
Seated seatedFrom(const std::string& log) {
  Seated seat;
  const auto last = log.rfind(" Joined room ");
  if (last == std::string::npos) return seat;
  const std::string after = log.substr(last);
  const auto rooms = valuesAfter(after, "Joined room ");
  if (!rooms.empty()) seat.room = rooms.front();
  const auto seats = valuesAfter(after, "Seats from the master client: ");
  if (!seats.empty()) seat.seats = seats.back();
  seat.noFreeSeat = after.find("No free seat") != std::string::npos;
  return seat;
}

class Meeting : public ServerTest {
 protected:
  // A bot ended here is a dropped player: its seat is held a second (not a minute), then the
  // server plays the abandoned match out and closes its room.
  std::vector<std::string> serverArgs() const override { return {"--seat-hold-ms", "1000"}; }

  // Starts one bot per entry of `stakes` at once, waits until each has loaded its match and
  // ends them; what each saw, by bot.
  std::vector<Seated> round(int number, const char* type, const std::vector<int>& stakes) {
    std::vector<std::unique_ptr<BotRun>> bots;
    for (std::size_t i = 0; i < stakes.size(); ++i)
      bots.push_back(std::make_unique<BotRun>(folder_, "r" + std::to_string(number) + "-" + type + "-" + std::to_string(i)));
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bots.size(); ++i) {
      bots[i]->start(server_->url(), {"--variant", "Quick", "--type", type, "--stake", std::to_string(stakes[i]),
                                      "--time-scale", kTimeScale});
    }
    // Started within about 100 ms (more on a loaded machine, which only makes meeting harder).
    const double spread = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (spread > 0.1) std::cout << "round " << number << ": the bots took " << spread << " s to start\n";
    const auto deadline = started + std::chrono::duration<double>(kRoundBound);
    auto loaded = [](BotRun& bot) { return bot.log().find("Load game scene") != std::string::npos; };
    for (auto& bot : bots) {
      while (!loaded(*bot) && std::chrono::steady_clock::now() < deadline && !bot->wait(0.0))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::vector<Seated> seen;
    for (auto& bot : bots) {
      const std::string log = bot->log();
      EXPECT_TRUE(loaded(*bot)) << bot->name() << " never reached its match\n" << bot->err() << log.substr(0, 4000);
      seen.push_back(seatedFrom(log));
    }
    // Only once every log is read: a bot whose opponent went would look for a room again.
    for (auto& bot : bots) bot->kill();
    return seen;
  }

  // Every room holds `size` bots of one stake, and its match started with those only: every
  // member but the master read a seat list without a computer player.
  static void expectFullHumanRooms(const std::vector<Seated>& seen, const std::vector<int>& stakes, int size) {
    std::map<std::string, std::vector<std::size_t>> rooms;
    for (std::size_t i = 0; i < seen.size(); ++i) rooms[seen[i].room].push_back(i);
    EXPECT_EQ(rooms.size(), seen.size() / static_cast<std::size_t>(size));
    for (const auto& [room, members] : rooms) {
      SCOPED_TRACE("room " + room);
      EXPECT_FALSE(room.empty());
      EXPECT_EQ(members.size(), static_cast<std::size_t>(size)) << "a room of humans only, and full";
      std::set<int> roomStakes;
      std::size_t masters = 0;
      for (std::size_t i : members) {
        roomStakes.insert(stakes[i]);
        masters += seen[i].seats.empty();
        EXPECT_EQ(seen[i].seats.find("_BOT"), std::string::npos) << "bot " << i << " started with " << seen[i].seats;
        EXPECT_FALSE(seen[i].noFreeSeat) << "bot " << i;
      }
      EXPECT_EQ(masters, 1u) << "one master started the match, the others read its seats";
      EXPECT_EQ(roomStakes.size(), 1u) << "two stakes never share a room";
    }
  }

};

TEST_F(Meeting, TwentyBotsStartedTogetherEndInTenTwoHumanRoomsRoundAfterRound) {
  const std::vector<int> stakes(kBots, 100);
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    expectFullHumanRooms(round(r, "two", stakes), stakes, 2);
    if (HasFailure()) return;
  }
}

TEST_F(Meeting, TwentyBotsStartedTogetherEndInFiveFourHumanRoomsRoundAfterRound) {
  const std::vector<int> stakes(kBots, 100);
  for (int r = 0; r < kRounds; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    expectFullHumanRooms(round(r, "four", stakes), stakes, 4);
    if (HasFailure()) return;
  }
}

// Seconds of the day of a log line's "ts=2026-12-24T13:02:16.454Z".
double timeOfDay(const std::string& line) {
  const auto at = line.find("ts=");
  if (at == std::string::npos || line.size() < at + 26) return -1;
  return std::stoi(line.substr(at + 14, 2)) * 3600.0 + std::stoi(line.substr(at + 17, 2)) * 60.0 + std::stod(line.substr(at + 20, 6));
}

// The server goes away under twenty bots in their matches and comes back on the same address:
// their logins spread out (the retry pauses are drawn at random) and they all meet again in
// rooms of two humans.
TEST_F(Meeting, AfterARestartTwentyBotsComeBackSpreadOutAndMeetAgain) {
  std::vector<std::unique_ptr<BotRun>> bots;
  for (int i = 0; i < kBots; ++i) {
    bots.push_back(std::make_unique<BotRun>(folder_, "restart-" + std::to_string(i)));
    bots.back()->start(server_->url(), {"--variant", "Quick", "--stake", "100", "--games", "100", "--time-scale", "1"});
  }
  auto loads = [](BotRun& bot) { return timesOf(bot.log(), "Load game scene").size(); };
  auto waitAll = [&](std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kRoundBound);
    for (auto& bot : bots) {
      while (loads(*bot) < count && std::chrono::steady_clock::now() < deadline && !bot->wait(0.0))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (loads(*bot) < count) return false;
    }
    return true;
  };
  ASSERT_TRUE(waitAll(1)) << "the first matches did not start";
  const int port = server_->port();
  server_->kill();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // down as long as a service manager's restart takes
  ASSERT_EQ(server_->start(port), port);
  const bool again = waitAll(2);
  // Every log is read before any bot ends: a bot whose opponent went would look for a room again.
  std::vector<Seated> seen;
  for (auto& bot : bots) seen.push_back(seatedFrom(bot->log()));
  for (auto& bot : bots) bot->kill();
  ASSERT_TRUE(again) << "not every bot started a match after the restart";
  expectFullHumanRooms(seen, std::vector<int>(kBots, 100), 2);

  const std::string log = readFile(folder_ / "server.log");
  const auto restarted = log.rfind("event=listening");
  ASSERT_NE(restarted, std::string::npos);
  std::vector<double> logins;
  std::istringstream lines(log.substr(restarted));
  for (std::string line; std::getline(lines, line);)
    if (line.find("event=login ") != std::string::npos) logins.push_back(timeOfDay(line));
  ASSERT_EQ(logins.size(), static_cast<std::size_t>(kBots));
  const auto [first, last] = std::minmax_element(logins.begin(), logins.end());
  EXPECT_GE(*last - *first, 1.0) << "the logins after the restart came within one second";
}

TEST_F(Meeting, TwoStakesSearchingTogetherNeverShareARoom) {
  std::vector<int> stakes;
  for (int i = 0; i < kBots; ++i) stakes.push_back(i % 2 == 0 ? 100 : 200);
  expectFullHumanRooms(round(0, "two", stakes), stakes, 2);

  // The server told its operator about it, in its one structured log: every line with a
  // time, a level and an event; each login with its account and method; rooms made, matches
  // started, and once the bots were gone, matches ended and rooms closed.
  auto count = [&](const std::string& text) {
    const std::string log = readFile(folder_ / "server.log");
    std::size_t found = 0;
    for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    return found;
  };
  for (int i = 0; i < 750 && count("event=room_closed ") < 10; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(count("event=login "), static_cast<std::size_t>(kBots));
  EXPECT_EQ(count("method=custom"), static_cast<std::size_t>(kBots));
  EXPECT_EQ(count("event=room_created "), 10u);
  EXPECT_EQ(count("event=match_started "), 10u);
  EXPECT_EQ(count("event=match_ended "), 10u);
  EXPECT_EQ(count("event=room_closed "), 10u);
  std::istringstream lines(readFile(folder_ / "server.log"));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("ts=", 0), 0u) << line;
    EXPECT_NE(line.find(" level="), std::string::npos) << line;
    EXPECT_NE(line.find(" event="), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace quorvana::testing
