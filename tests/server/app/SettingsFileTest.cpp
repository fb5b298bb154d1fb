// DATA/server.conf as operators write it: every value is the whole text after the '=' (trimmed),
// so a password with '#' or ',' and a sender with blanks arrive as written; a line that is no
// "name = value" is refused with its line number.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "server/app/Settings.h"

namespace quorvana::server::app {
namespace {

// Writes its text to server.conf in a temporary folder, runs parseSettings over that folder
// through --data with at most one more flag, and leaves the tests to check the outcome, the filled
// Settings and the message. The folder lives as long as its DataFolder. Its name depends on the
// process id alone, so two DataFolder objects alive together would share one folder, and the first
// to go would delete it under the other.
struct DataFolder {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("qs-settings-file-" + std::to_string(::getpid()));
  explicit DataFolder(const std::string& config) {
    std::filesystem::create_directories(path);
    // The stream is a temporary: it is closed, and the text written out, at the end of this
    // statement, before parse reads the file.
    std::ofstream(path / "server.conf") << config;
  }
  ~DataFolder() { std::filesystem::remove_all(path); }
  ParseOutcome parse(Settings& settings, std::string& message, const char* flag = nullptr) const {
    const std::string data = "--data=" + path.string();
    const char* argv[] = {"quorvana-server", data.c_str(), flag};
    // Without a flag argv[2] is null, and the count of 2 keeps it out of the arguments.
    return parseSettings(flag ? 3 : 2, argv, settings, message);
  }
};

TEST(SettingsFile, EveryValueIsTheWholeTextAfterTheEqualsSign) {
  const DataFolder data("# the operator's settings\n"
                        "\n"
                        "  db = postgresql://quorvana:pa#ss,w rd@db.internal/quorvana  \n"
                        "mail-from = Quorvana <noreply@example.org>\n"
                        "lobby = redis://lobby:a%23b,c@[::1]:7000/2\n"
                        "listen=127.0.0.1:8471\n");
  Settings settings;
  std::string message;
  ASSERT_EQ(data.parse(settings, message), ParseOutcome::Run) << message;
  EXPECT_EQ(settings.dbUrl, "postgresql://quorvana:pa#ss,w rd@db.internal/quorvana");
  EXPECT_EQ(settings.mailFrom, "Quorvana <noreply@example.org>");
  EXPECT_EQ(settings.lobbyAddress.host, "::1");
  EXPECT_EQ(settings.lobbyAddress.user, "lobby");
  // The lobby password is percent-decoded, %23 becoming '#', while the database URL above stays
  // exactly as typed.
  EXPECT_EQ(settings.lobbyAddress.password, "a#b,c");
  EXPECT_EQ(settings.listen, "127.0.0.1:8471");
}

TEST(SettingsFile, ALineThatIsNoSettingIsRefusedWithItsNumber) {
  const DataFolder data("listen = 127.0.0.1:8471\nlog-level debug\n");
  Settings settings;
  std::string message;
  EXPECT_EQ(data.parse(settings, message), ParseOutcome::Error);
  // The first line is a valid setting, so the 2 shows that lines are counted from 1.
  EXPECT_NE(message.find("server.conf:2: expected name = value"), std::string::npos) << message;
}

TEST(SettingsFile, TheServerRefereesUnlessToldNotToInTheFileOrOnTheLine) {
  struct Case {
    const char* file;
    const char* flag;
    bool refereed;
  };
  // The last case sets file and flag against each other: the flag wins.
  const Case cases[] = {{"", nullptr, true}, {"", "--no-referee", false}, {"referee = false\n", nullptr, false},
                        {"referee = false\n", "--referee", true}};
  for (const Case& c : cases) {
    // The folder is removed at the end of each round, so no case reads the file of the one before.
    const DataFolder data(c.file);
    Settings settings;
    std::string message;
    ASSERT_EQ(data.parse(settings, message, c.flag), ParseOutcome::Run) << message;
    EXPECT_EQ(settings.net.refereeMatches, c.refereed) << c.file << " " << (c.flag ? c.flag : "");
  }
}

}  // namespace
}  // namespace quorvana::server::app
