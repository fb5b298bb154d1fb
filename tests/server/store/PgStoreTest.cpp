// What only the PostgreSQL store promises: passwords of database urls are masked in every
// message, the schema lives in a version table that a newer server's database refuses, a data
// folder that held accounts refuses an empty database, the pool has the size asked for, and
// text PostgreSQL cannot hold is refused rather than cut, and a restart of the database costs
// no call.

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "server/store/DbUrl.h"
#include "server/store/Store.h"
#include "server/store/LedgerMigration.h"
#include "server/store/TempDir.h"
#include "support/PostgresServer.h"

namespace quorvana::server {
namespace {

using quorvana::testing::PostgresServer;
using testing::TempDir;

TEST(DbUrl, PasswordsAreMaskedWhereverTheUrlCarriesThem) {
  struct Case {
    const char* url;
    const char* masked;
    const char* password;
  };
  const Case cases[] = {
      {"postgresql://ann:s3cret@db:5432/quorvana", "postgresql://ann:***@db:5432/quorvana", "s3cret"},
      {"postgres://ann:p%40ss@db/q", "postgres://ann:***@db/q", "p@ss"},
      {"postgresql://ann:a@b@db/q", "postgresql://ann:***@db/q", "a@b"},  // not percent-encoded
      {"postgresql://ann:a?b/c@db/q?sslmode=require", "postgresql://ann:***@db/q?sslmode=require", "a?b/c"},
      {"postgresql://db/q?user=ann&password=s3cret&sslmode=require", "postgresql://db/q?user=ann&password=***&sslmode=require",
       "s3cret"},
      {"postgresql://ann@db/q", "postgresql://ann@db/q", ""},
      {"postgresql://db/q?connect_timeout=5", "postgresql://db/q?connect_timeout=5", ""},
      {"sqlite:/var/lib/q.db", "sqlite:/var/lib/q.db", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(maskedDbUrl(c.url), c.masked) << c.url;
    EXPECT_EQ(dbUrlPassword(c.url), c.password) << c.url;
  }
  EXPECT_EQ(withoutDbPassword("failed for p@ss and p%40ss", "postgres://ann:p%40ss@db/q"), "failed for *** and ***");
}

// The test servers run without fsync: the stores on them say they may.
const StoreOptions kThrowaway{.allowNotDurable = true};

class PgStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    server_ = PostgresServer::shared(error);
    ASSERT_TRUE(server_) << "this test needs PostgreSQL: " << error;
    url_ = server_->createDatabase(error);
    ASSERT_FALSE(url_.empty()) << error;
  }

  // One statement of the test's own on the store's database.
  std::string scalar(const std::string& sql) {
    PGconn* conn = PQconnectdb(url_.c_str());
    PGresult* result = PQexec(conn, sql.c_str());
    std::string value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(conn);
    return value;
  }

  PostgresServer* server_ = nullptr;
  std::string url_;
  TempDir dir_;
};

TEST_F(PgStore, AWrongPasswordOrAMissingDatabaseIsReportedWithoutThePassword) {
  const std::string wrong = "postgresql://quorvana:not-" + server_->password() + "@127.0.0.1:" +
                            std::to_string(server_->port()) + "/postgres";
  const std::string missing = "postgresql://quorvana:" + server_->password() + "@127.0.0.1:" +
                              std::to_string(server_->port()) + "/no_such_database";
  for (const auto& url : {wrong, missing}) {
    std::string error;
    EXPECT_FALSE(openStore(url, dir_.path(), error, kThrowaway));
    EXPECT_NE(error.find("cannot connect to postgresql://quorvana:***@127.0.0.1:"), std::string::npos) << error;
    EXPECT_EQ(error.find(server_->password()), std::string::npos) << error;
  }
}

TEST_F(PgStore, AServerWithFsyncOffIsRefusedUnlessNotDurableIsAllowed) {
  ASSERT_EQ(scalar("SHOW fsync"), "off");
  std::string error;
  EXPECT_FALSE(openStore(url_, dir_.path(), error));
  EXPECT_NE(error.find("fsync off"), std::string::npos) << error;
  EXPECT_NE(error.find("--allow-not-durable"), std::string::npos) << error;
  EXPECT_TRUE(openStore(url_, dir_.path(), error, kThrowaway)) << error;
}

TEST_F(PgStore, TheSchemaIsVersionedAndAnIncompleteOrNewerOneIsRefused) {
  std::string error;
  {
    auto store = openStore(url_, dir_.path(), error, kThrowaway);
    ASSERT_TRUE(store) << error;
    EXPECT_EQ(scalar("SELECT version FROM quorvana_schema WHERE component = 'store'"), "2");
  }
  {
    auto again = openStore(url_, dir_.path(), error, kThrowaway);
    ASSERT_TRUE(again) << "a second start migrates nothing: " << error;
  }
  // A partial restore: the version row is there, a table is not.
  scalar("ALTER TABLE friends RENAME TO friends_aside");
  EXPECT_FALSE(openStore(url_, dir_.path(), error, kThrowaway));
  EXPECT_NE(error.find("schema is incomplete (no table friends)"), std::string::npos) << error;
  scalar("ALTER TABLE friends_aside RENAME TO friends");
  ASSERT_TRUE(openStore(url_, dir_.path(), error, kThrowaway)) << error;
  scalar("UPDATE quorvana_schema SET version = 99 WHERE component = 'store'");
  EXPECT_FALSE(openStore(url_, dir_.path(), error, kThrowaway));
  EXPECT_NE(error.find("newer"), std::string::npos) << error;
}

// A database of the build before the ledger: each account's coins become its opening row.
TEST_F(PgStore, TheLedgerMigrationOpensEachAccountsBooksWithItsCoins) {
  std::string error;
  {
    auto store = openStore(url_, dir_.path(), error, kThrowaway);
    ASSERT_TRUE(store) << error;
    testing::writeCoinsOfAnEarlierBuild(*store);
  }
  scalar("DROP TABLE ledger");
  scalar("UPDATE quorvana_schema SET version = 1 WHERE component = 'store'");
  auto store = openStore(url_, dir_.path(), error, kThrowaway);
  ASSERT_TRUE(store) << error;
  testing::expectOpeningRows(*store);
}

TEST_F(PgStore, ServersStartingAtOnceOnAnEmptyDatabaseMigrateItOnce) {
  std::vector<std::thread> threads;
  std::atomic<int> opened{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&, i] {
      TempDir dir;
      std::string error;
      if (openStore(url_, dir.path(), error, {2, true})) ++opened;
      else ADD_FAILURE() << "server " << i << ": " << error;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(opened.load(), 6);
  EXPECT_EQ(scalar("SELECT count(*) FROM quorvana_schema"), "1");
}

TEST_F(PgStore, AFolderThatHeldAccountsRefusesAnEmptyDatabase) {
  std::string error;
  {
    auto store = openStore(url_, dir_.path(), error, kThrowaway);
    ASSERT_TRUE(store) << error;
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / kPgAccountsMarker)) << "no account yet, no marker";
    ASSERT_TRUE(store->accountForCustomId("d", true, "A1").created);
  }
  ASSERT_TRUE(std::filesystem::exists(dir_.path() / kPgAccountsMarker));
  // The operator points the folder at a fresh database by mistake.
  const std::string other = server_->createDatabase(error);
  ASSERT_FALSE(other.empty()) << error;
  EXPECT_FALSE(openStore(other, dir_.path(), error, kThrowaway));
  EXPECT_NE(error.find("refusing to start"), std::string::npos) << error;
  EXPECT_NE(error.find("is empty"), std::string::npos) << error;
  EXPECT_EQ(error.find(server_->password()), std::string::npos) << error;
  // Its own database, emptied of accounts, is refused too; the untouched one still opens.
  auto intact = openStore(url_, dir_.path(), error, kThrowaway);
  ASSERT_TRUE(intact) << error;
  intact.reset();
  scalar("DELETE FROM custom_ids; DELETE FROM accounts");
  EXPECT_FALSE(openStore(url_, dir_.path(), error, kThrowaway));
  EXPECT_NE(error.find("holds no account"), std::string::npos) << error;
}

#ifdef QUORVANA_SERVER_BINARY
TEST_F(PgStore, TheServerRefusesAnEmptyDatabaseWithExitStatus2AndOneLineWithoutThePassword) {
  std::string error;
  {
    auto store = openStore(url_, dir_.path(), error, kThrowaway);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->accountForCustomId("d", true, "A1").created);
  }
  const std::string empty = server_->createDatabase(error);
  ASSERT_FALSE(empty.empty()) << error;
  // The url comes through the environment, as an operator should give it.
  const auto log = dir_.path() / "server.log";
  const std::string command = "QUORVANA_DB='" + empty + "' timeout 30 " + QUORVANA_SERVER_BINARY + " --data '" +
                              dir_.path().string() + "' --listen 127.0.0.1:0 >'" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string output = text.str();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
  EXPECT_NE(output.find("refusing to start"), std::string::npos) << output;
  EXPECT_NE(output.find("postgresql://quorvana:***@"), std::string::npos) << output;
  EXPECT_EQ(output.find(server_->password()), std::string::npos) << output;
}
#endif

// Two servers on one database, each with its own pool: coin changes from both never lose one,
// a purchase delivered to both applies once, and a conditional write is won by one of them.
TEST_F(PgStore, TwoServersOnOneDatabaseKeepEveryPromiseOfOne) {
  TempDir otherDir;
  std::string error;
  auto first = openStore(url_, dir_.path(), error, {4, true});
  ASSERT_TRUE(first) << error;
  auto second = openStore(url_, otherDir.path(), error, {4, true});
  ASSERT_TRUE(second) << error;
  const std::string id = first->accountForCustomId("d", true, "A1").accountId.value();
  EXPECT_EQ(second->accountForCustomId("d", true, "A2").accountId, id) << "one account for one device on both";
  ASSERT_TRUE(first->updateUserData(id, {{"Coins", "1000", DataPermission::Public, 0},
                                         {"Deck", "v0", DataPermission::Public, 0}},
                                    10));
  const std::int64_t deckVersion = first->userData(id, true, {"Deck"}).at(0).version;
  std::atomic<int> applied{0}, won{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    Store& node = t % 2 ? *second : *first;
    threads.emplace_back([&, t, &node = node] {
      for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(node.addToInteger(id, "Coins", t % 2 ? -3 : 5, INT32_MIN, INT32_MAX).outcome, IntegerChange::Changed);
      }
      if (node.addToIntegerOnce(id, "Coins", 100, 0, INT32_MAX, "receipt-7").outcome == IntegerChange::Changed) {
        ++applied;
      }
      if (node.updateUserData(id, {{"Deck", "t" + std::to_string(t), DataPermission::Public, 0}}, 10,
                              {{"Deck", deckVersion}})) {
        ++won;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(won.load(), 1);
  EXPECT_EQ(second->userData(id, true, {"Coins"}).at(0).value, std::to_string(1000 + 4 * 25 * 5 - 4 * 25 * 3 + 100));
}

TEST_F(PgStore, ThePoolHasTheSizeAskedFor) {
  std::string error;
  auto store = openStore(url_, dir_.path(), error, {5, true});
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'quorvana-server' AND "
                   "datname = current_database()"),
            "5");
}

TEST_F(PgStore, CallsGoOnWithoutAFailureAfterTheDatabaseRestarts) {
  std::string error;
  auto store = openStore(url_, dir_.path(), error, {3, true});
  ASSERT_TRUE(store) << error;
  const std::string id = store->accountForCustomId("d", true, "A1").accountId.value();
  ASSERT_TRUE(store->updateUserData(id, {{"Coins", "10", DataPermission::Public, 0}}, 10));
  // Every pooled connection is cut while idle; the next use of each finds out and reconnects.
  ASSERT_TRUE(server_->restart(error)) << error;
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    try {
      EXPECT_EQ(store->addToInteger(id, "Coins", 1, 0, 1000).outcome, IntegerChange::Changed);
      EXPECT_EQ(store->tokenGeneration(id), 0);
      EXPECT_EQ(store->userData(id, true, {}).size(), 1u);
    } catch (const StoreError& e) {
      ADD_FAILURE() << e.what();
    }
  }
  EXPECT_EQ(store->userData(id, true, {"Coins"}).at(0).value, "16");
}

TEST_F(PgStore, TextHoldingANulCharacterIsRefusedNotCut) {
  std::string error;
  auto store = openStore(url_, dir_.path(), error, kThrowaway);
  ASSERT_TRUE(store) << error;
  const std::string id = store->accountForCustomId("d", true, "A1").accountId.value();
  const std::string withNul("before\0after", 12);
  EXPECT_THROW(store->updateUserData(id, {{"k", withNul, DataPermission::Public, 0}}, 10), StoreError);
  EXPECT_TRUE(store->userData(id, true, {}).empty()) << "nothing was written, not even a cut value";
}

}  // namespace
}  // namespace quorvana::server
