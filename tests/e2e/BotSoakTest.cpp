// Soak: 20 bot processes play 5 matches each against one quorvana-server, with mixed types and
// variants, 100 times faster than the wall clock. Every match must end and every process exit
// cleanly within the bound; the wall time and the slowest match are reported.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "e2e/E2eProcesses.h"

namespace quorvana::testing {
namespace {

constexpr int kBots = 20;
constexpr int kGames = 5;
constexpr double kBoundSeconds = 300.0;
constexpr int kTimeScale = 100;

TEST(BotSoak, TwentyBotsPlayFiveMatchesEachAndEveryMatchEnds) {
  const auto folder = testFolder("soak");
  ServerRun server(folder / "data", folder / "server.log");
  ASSERT_GT(server.start(), 0) << readFile(folder / "server.log");
  const char* variants[] = {"Classic", "Master", "Arrow", "Quick"};
  std::vector<std::unique_ptr<BotRun>> bots;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kBots; ++i) {
    bots.push_back(std::make_unique<BotRun>(folder, "bot" + std::to_string(i)));
    // Pairs of bots share type, variant and stake, so rooms mix humans and computers. Two-player
    // rooms go through every variant; four-player ones play the short one, to keep the run short.
    const int group = i / 2;
    const bool four = group % 2 == 1;
    bots.back()->start(server.url(), {"--games", std::to_string(kGames), "--type", four ? "four" : "two", "--variant",
                                      four ? "Quick" : variants[(group / 2) % 4], "--stake", group % 3 ? "100" : "50",
                                      "--time-scale", std::to_string(kTimeScale)});
  }
  double slowest = 0.0;
  std::string slowestRoom;
  int matches = 0;
  for (auto& run : bots) {
    const double left = kBoundSeconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto code = run->wait(std::max(1.0, left));
    ASSERT_TRUE(code) << run->name() << " still running after " << kBoundSeconds << " s\n" << run->err();
    EXPECT_EQ(*code, 0) << run->name() << ": " << run->err();
    const auto lines = run->matches();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kGames)) << run->name();
    for (const auto& line : lines) {
      ++matches;
      const double seconds = line.value("seconds", 0.0);
      EXPECT_GE(line.value("order", nlohmann::json::array()).size(), 1u);
      if (seconds > slowest) {
        slowest = seconds;
        slowestRoom = line.value("room", "");
      }
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "soak: " << matches << " match reports from " << kBots << " bots in " << wall << " s wall time; slowest match "
            << slowest << " s of game time (" << slowest / kTimeScale << " s wall) in room " << slowestRoom << "\n";
  ::testing::Test::RecordProperty("wallSeconds", std::to_string(wall));
  ::testing::Test::RecordProperty("slowestMatchGameSeconds", std::to_string(slowest));
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvana::testing
