// The desktop's local notifications: kept across a restart, fired by the moment the game
// starts again, each handed out once, and a damaged file read without losing the good entries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/services/FileNotifications.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;
using Clock = Notifications::Clock;
using std::chrono::hours;

struct NotificationsFolder : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("quorvana-notes-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = folder / FileNotifications::kFileName;
  std::vector<std::string> logged;
  FileNotifications::LogFn log = [this](std::string line) { logged.push_back(std::move(line)); };
  const Clock::time_point noon = Clock::time_point(std::chrono::seconds(1'700'000'000));
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(NotificationsFolder, APendingOneSurvivesARestartAndFiresOnceWhenItsMomentHasPassed) {
  {
    FileNotifications notes(file, log, noon);
    notes.schedule(1, noon + hours(4), "Quorvana", "spin");
    notes.schedule(2, noon + hours(9), "Later", "b");
    notes.schedule(1, noon + hours(3), "Quorvana", "spin again");  // the same id replaces
    EXPECT_TRUE(notes.due(noon + hours(1)).empty());
  }
  {
    // Started again five hours later: the first has fired while the game was closed.
    FileNotifications notes(file, log, noon + hours(5));
    const auto fired = notes.due(noon + hours(5));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].text, "spin again");
    EXPECT_EQ(fired[0].when, noon + hours(3));
    EXPECT_TRUE(notes.due(noon + hours(5)).empty()) << "handed out once";
    ASSERT_EQ(notes.pending().size(), 1u);
    // A cancel at start-up (the wheel sets its call anew) does not swallow what has fired.
    notes.schedule(3, noon + hours(6), "Third", "c");
  }
  {
    FileNotifications notes(file, log, noon + hours(7));
    notes.cancel(3);  // fired already at start: it stays to be shown
    notes.cancel(2);
    const auto fired = notes.due(noon + hours(7));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].id, 3);
    EXPECT_TRUE(notes.pending().empty());
  }
  FileNotifications empty(file, log, noon + hours(10));
  EXPECT_TRUE(empty.due(noon + hours(10)).empty()) << "nothing fires twice across restarts";
}

TEST_F(NotificationsFolder, ADamagedFileKeepsItsGoodEntriesAndLogsTheRest) {
  {
    std::ofstream out(file);
    out << R"([{"id":1,"when":1700003600,"title":"ok","text":"fine"},{"id":"x"},7,)"
        << R"({"id":2,"when":1700007200,"title":")" << std::string(5000, 'a') << R"(","text":"long"}])";
  }
  FileNotifications notes(file, log, noon);
  ASSERT_EQ(notes.pending().size(), 2u);
  EXPECT_EQ(notes.pending()[1].title.size(), FileNotifications::kMaxText);
  EXPECT_EQ(logged.size(), 2u);
  {
    std::ofstream out(file, std::ios::trunc);
    out << "not json";
  }
  logged.clear();
  FileNotifications unreadable(file, log, noon);
  EXPECT_TRUE(unreadable.pending().empty());
  ASSERT_EQ(logged.size(), 1u);
  unreadable.schedule(1, noon + hours(1), "t", "x");  // and the file is written anew
  FileNotifications again(file, log, noon);
  EXPECT_EQ(again.pending().size(), 1u);
}

}  // namespace
}  // namespace quorvana
