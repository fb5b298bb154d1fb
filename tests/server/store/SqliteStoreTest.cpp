// What only the SQLite store promises: the url forms (a PostgreSQL one goes to its own store),
// an owner-only file, a WAL that stays small under a burst of writes, and refusal of a
// database from a newer version.

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "server/store/SqliteStore.h"
#include "server/store/LedgerMigration.h"
#include "server/store/TempDir.h"

namespace quorvana::server {
namespace {

using testing::TempDir;

TEST(SqliteStore, TheUrlChoosesTheImplementationAndFile) {
  TempDir dir;
  struct Case {
    std::string url;
    bool opens;
    const char* errorPart;
  };
  const Case cases[] = {
      {"sqlite:", true, ""},
      {"sqlite:" + (dir.path() / "other.db").string(), true, ""},
      {"postgresql://user:secret@127.0.0.1:1/quorvana?connect_timeout=3", false, "cannot connect to postgresql://user:***@"},
      {"mysql://user:secret@db", false, "unknown database url scheme \"mysql\""},
      {"sqlite:" + (dir.path() / "missing" / "x.db").string(), false, "cannot create"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto store = openStore(c.url, dir.path(), error);
    EXPECT_EQ(static_cast<bool>(store), c.opens) << c.url;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.url << ": " << error;
    EXPECT_EQ(error.find("secret"), std::string::npos) << "a password in the url never reaches the message";
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "quorvana.db"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "other.db"));
}

TEST(SqliteStore, TheDatabaseFilesAreOwnerOnly) {
  TempDir dir;
  std::string error;
  auto store = openStore("sqlite:", dir.path(), error);
  ASSERT_TRUE(store) << error;
  store->accountForCustomId("d", true, "A");
  for (const char* name : {"quorvana.db", "quorvana.db-wal"}) {
    struct stat info {};
    ASSERT_EQ(::stat((dir.path() / name).c_str(), &info), 0) << name;
    EXPECT_EQ(info.st_mode & 077, 0u) << name;
  }
}

TEST(SqliteStore, TheWalStaysSmallUnderABurstOfWrites) {
  TempDir dir;
  std::string error;
  auto store = openStore("sqlite:", dir.path(), error);
  ASSERT_TRUE(store) << error;
  const std::string id = store->accountForCustomId("d", true, "A").accountId.value();
  const std::string bulky(2000, 'v');
  for (int i = 0; i < 3000; ++i) {
    ASSERT_TRUE(store->updateUserData(id, {{"k" + std::to_string(i % 50), bulky, DataPermission::Public, 0}}, 100));
  }
  // The autocheckpoint runs every ~1000 pages and journal_size_limit trims the file to 4 MiB.
  EXPECT_LT(std::filesystem::file_size(dir.path() / "quorvana.db-wal"), 8u << 20);
  store.reset();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "quorvana.db-wal") &&
               std::filesystem::file_size(dir.path() / "quorvana.db-wal") > 0)
      << "closing folds the WAL back into the database";
}

TEST(SqliteStore, ADatabaseOfANewerVersionIsRefused) {
  TempDir dir;
  const auto file = dir.path() / "quorvana.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::string error;
  EXPECT_FALSE(openStore("sqlite:", dir.path(), error));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// A database of the build before the ledger: each account's coins become its opening row, so
// the books add up from the first start on, and the coins themselves stay as they were.
TEST(SqliteStore, TheLedgerMigrationOpensEachAccountsBooksWithItsCoins) {
  TempDir dir;
  std::string error;
  {
    auto store = openStore("sqlite:", dir.path(), error);
    ASSERT_TRUE(store) << error;
    testing::writeCoinsOfAnEarlierBuild(*store);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir.path() / "quorvana.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE ledger; PRAGMA user_version=2", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  auto store = openStore("sqlite:", dir.path(), error);
  ASSERT_TRUE(store) << error;
  testing::expectOpeningRows(*store);
}

TEST(SqliteStore, AFileThatIsNoDatabaseGivesAClearError) {
  TempDir dir;
  {
    std::FILE* f = std::fopen((dir.path() / "quorvana.db").c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("this is not a database, just some text that is long enough to be read as a header", f);
    std::fclose(f);
  }
  std::string error;
  EXPECT_FALSE(openStore("sqlite:", dir.path(), error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace quorvana::server
