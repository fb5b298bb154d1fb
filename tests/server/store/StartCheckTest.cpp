// The database is checked at start: a data folder that once held accounts never starts again
// with an empty or damaged database (every account would be gone without a word), while a fresh
// folder starts as it always did. In-process, and through the real server's exit status.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "server/store/Store.h"
#include "server/store/TempDir.h"

namespace quorvana::server {
namespace {

using testing::TempDir;

// A folder whose database holds a few accounts, closed cleanly.
void makeAccounts(const std::filesystem::path& dir) {
  std::string error;
  auto store = openStore("sqlite:", dir, error);
  ASSERT_TRUE(store) << error;
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(store->accountForCustomId("device-" + std::to_string(i), true, "A" + std::to_string(i)).created);
  }
}

enum class Damage { Missing, Empty, Truncated, Garbage };

void damage(const std::filesystem::path& dir, Damage how) {
  const auto db = dir / "quorvana.db";
  std::filesystem::remove(dir / "quorvana.db-wal");
  std::filesystem::remove(dir / "quorvana.db-shm");
  switch (how) {
    case Damage::Missing: std::filesystem::remove(db); break;
    case Damage::Empty: std::filesystem::resize_file(db, 0); break;
    case Damage::Truncated: std::filesystem::resize_file(db, std::filesystem::file_size(db) / 2); break;
    case Damage::Garbage: {
      std::fstream file(db, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(0);
      file << std::string(100, 'x');
      break;
    }
  }
}

TEST(StartCheck, AFolderThatHeldAccountsRefusesAMissingEmptyOrDamagedDatabase) {
  const std::pair<Damage, const char*> cases[] = {
      {Damage::Missing, "missing"}, {Damage::Empty, "empty"}, {Damage::Truncated, "truncated"}, {Damage::Garbage, "garbage"}};
  for (const auto& [how, name] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    makeAccounts(dir.path());
    ASSERT_TRUE(std::filesystem::exists(dir.path() / kAccountsMarker)) << "written with the first account";
    damage(dir.path(), how);
    const auto sizeBefore = std::filesystem::exists(dir.path() / "quorvana.db")
                                ? std::filesystem::file_size(dir.path() / "quorvana.db")
                                : 0;
    std::string error;
    EXPECT_FALSE(openStore("sqlite:", dir.path(), error));
    EXPECT_NE(error.find("refusing to start"), std::string::npos) << error;
    if (how != Damage::Missing) {
      EXPECT_EQ(std::filesystem::file_size(dir.path() / "quorvana.db"), sizeBefore) << "the evidence is left alone";
    }
  }
}

TEST(StartCheck, AFreshFolderStartsAndAnIntactOneKeepsItsAccounts) {
  TempDir dir;
  std::string error;
  {
    auto store = openStore("sqlite:", dir.path(), error);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / kAccountsMarker)) << "no account yet, no marker";
  }
  {
    auto again = openStore("sqlite:", dir.path(), error);
    ASSERT_TRUE(again) << "a fresh folder without accounts may start again: " << error;
  }
  makeAccounts(dir.path());
  auto intact = openStore("sqlite:", dir.path(), error);
  ASSERT_TRUE(intact) << error;
  EXPECT_TRUE(intact->accountForCustomId("device-7", false, "").accountId.has_value());
}

#ifdef QUORVANA_SERVER_BINARY
// Runs quorvana-server on `dir`; its exit status and what it printed.
int runServer(const std::filesystem::path& dir, std::string& output) {
  const auto log = dir.parent_path() / (dir.filename().string() + ".log");
  const std::string command = std::string("timeout 30 ") + QUORVANA_SERVER_BINARY + " --data '" + dir.string() +
                              "' --listen 127.0.0.1:0 >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  output = text.str();
  std::filesystem::remove(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartCheck, TheServerRefusesWithExitStatus2AndOneClearLine) {
  for (const Damage how : {Damage::Empty, Damage::Truncated}) {
    TempDir dir;
    makeAccounts(dir.path());
    damage(dir.path(), how);
    std::string output;
    EXPECT_EQ(runServer(dir.path(), output), 2) << output;
    EXPECT_NE(output.find("refusing to start"), std::string::npos) << output;
  }
}
#endif

}  // namespace
}  // namespace quorvana::server
