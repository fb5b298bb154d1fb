// The preferences file: round trip, unreadable files, and saves cut short by a kill.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/services/FilePrefs.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

// Preferences are saved through one FilePrefs object and read through another, so the file is what
// links the two. The log callback collects its lines in `logged`, and that list tells a file that
// was read without complaint from one that was rejected. The last test saves in a forked child,
// kills it at varying moments and checks in the parent what is left on disk.
struct PrefsFolder : ::testing::Test {
  fs::path folder = fs::temp_directory_path() / ("quorvana-prefs-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path file = folder / FilePrefs::kFileName;
  std::vector<std::string> logged;
  FilePrefs::LogFn log = [this](std::string line) { logged.push_back(std::move(line)); };
  void SetUp() override { fs::create_directories(folder); }
  void TearDown() override { fs::remove_all(folder); }
};

TEST_F(PrefsFolder, ValuesSurviveASaveAndAReload) {
  {
    FilePrefs prefs(file, log);
    prefs.SetInt("EnableVibrations", 1);
    prefs.SetString("LoggedType", "Guest");
    // Quotes, a backslash and a newline all need escaping in JSON, so this value fails the reload
    // if either direction handles them wrongly.
    prefs.SetString("quote", "a \"b\" \\ c\n");
    ASSERT_TRUE(prefs.Save());
  }
  FilePrefs prefs(file, log);
  EXPECT_EQ(prefs.GetInt("EnableVibrations"), 1);
  EXPECT_EQ(prefs.GetString("LoggedType"), "Guest");
  EXPECT_EQ(prefs.GetString("quote"), "a \"b\" \\ c\n");
  EXPECT_FALSE(prefs.HasKey("missing"));
  EXPECT_EQ(prefs.GetInt("LoggedType", 9), 9);  // a text read as an int gives the fallback
  prefs.DeleteAll();
  EXPECT_FALSE(prefs.HasKey("LoggedType"));
  EXPECT_TRUE(logged.empty());
}

TEST_F(PrefsFolder, AnUnreadableFileIsReportedKeptAsideAndReplaced) {
  // The temporary stream closes at the end of this statement, so the cut text is on disk before
  // FilePrefs opens the file.
  std::ofstream(file) << "{\"LoggedType\": \"Gue";  // cut off mid-write by an older program
  FilePrefs prefs(file, log);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "Preferences unreadable, starting with empty ones: prefs.json");
  EXPECT_FALSE(prefs.HasKey("LoggedType"));
  EXPECT_TRUE(fs::exists(file.string() + ".unreadable"));
  prefs.SetInt("x", 3);
  ASSERT_TRUE(prefs.Save());
  EXPECT_EQ(FilePrefs(file).GetInt("x"), 3);
}

TEST_F(PrefsFolder, AKillDuringSavingLeavesTheOldOrTheNewFileNeverABrokenOne) {
  const std::string big(20000, 'q');  // large enough that a write takes several system calls
  // The child runs for 2000 us in round 0 and 2000 + 19 * 700 = 15300 us in round 19, which
  // spreads the kills over different points of a save.
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child loops until SIGKILL ends it and so never returns into the test runner.
    if (child == 0) {
      FilePrefs prefs(file);
      for (int version = 0;; ++version) {
        prefs.SetInt("version", version);
        // The payload ends in the version it was saved with, so version 7 beside a payload ending
        // in 6 would expose a mix of two saves.
        prefs.SetString("payload", big + std::to_string(version));
        prefs.Save();
      }
    }
    ::usleep(static_cast<useconds_t>(2000 + round * 700));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    std::vector<std::string> lines;
    FilePrefs reread(file, [&](std::string line) { lines.push_back(line); });
    EXPECT_TRUE(lines.empty()) << "round " << round << ": " << (lines.empty() ? "" : lines[0]);
    // A kill can come before the first save has finished, and then there is no version to compare.
    if (reread.HasKey("version")) {
      EXPECT_EQ(reread.GetString("payload"), big + std::to_string(reread.GetInt("version")));
    }
  }
}

}  // namespace
}  // namespace quorvana
