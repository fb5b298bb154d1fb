// Durability through the real server: quorvana-server runs on an ephemeral loopback port while
// many client threads write user data and coins over HTTP; the test kills it with SIGKILL
// mid-burst, checks the database file, restarts the server on the same data folder and reads
// back every write the server had acknowledged with 200. Three rounds on one data folder, on
// SQLite and on PostgreSQL (whose password must never reach the server's log).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "server/store/IntegrityCheck.h"
#include "server/backend/MatchBooks.h"
#include "server/store/Store.h"
#include "support/StoreImplementations.h"
#include "support/ServerProcess.h"
#include "server/store/TempDir.h"
#include "net/TestClient.h"

namespace quorvana::server {
namespace {

using namespace std::chrono_literals;

constexpr int kThreads = 16;
constexpr int kWritesPerRound = 1000;
constexpr int kRounds = 3;

// One running quorvana-server of this test.
class ServerProcess : public quorvana::testing::ServerProcess {
 public:
  ServerProcess(const std::filesystem::path& dataDir, const std::string& dbUrl, std::vector<std::string> more = {})
      : quorvana::testing::ServerProcess(QUORVANA_SERVER_BINARY, dataDir, withDb(dbUrl, std::move(more))) {}

 private:
  static std::vector<std::string> withDb(const std::string& dbUrl, std::vector<std::string> more) {
    more.insert(more.begin(), {"--db", dbUrl, "--allow-not-durable"});
    return more;
  }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// A keep-alive HTTP client for one thread.
class Client {
 public:
  explicit Client(int port) : base_("http://127.0.0.1:" + std::to_string(port)), curl_(curl_easy_init()) {}
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { curl_easy_cleanup(curl_); }

  // The status (0 on a transport failure) and the reply body.
  std::pair<long, nlohmann::json> post(const std::string& path, const nlohmann::json& body, const std::string& session) {
    std::string reply;
    const std::string text = body.dump();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!session.empty()) headers = curl_slist_append(headers, ("Authorization: Bearer " + session).c_str());
    const std::string url = base_ + path;
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, text.c_str());
    curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(text.size()));
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    long status = 0;
    if (curl_easy_perform(curl_) == CURLE_OK) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    return {status, nlohmann::json::parse(reply, nullptr, false)};
  }

 private:
  std::string base_;
  CURL* curl_;
};

class ServerCrash : public ::testing::TestWithParam<testing::StoreImplementation> {
 protected:
  static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  static void TearDownTestSuite() { curl_global_cleanup(); }
};

TEST_P(ServerCrash, EveryAcknowledgedWriteSurvivesAKillMinusNineOfTheServer) {
  testing::TempDir root;
  const auto dataDir = root.path() / "data";
  const std::string dbUrl = GetParam().url(dataDir);
  ASSERT_FALSE(dbUrl.empty());
  const bool sqlite = dbUrl.starts_with("sqlite:");
  auto server = std::make_unique<ServerProcess>(dataDir, dbUrl);
  int port = server->waitForPort();
  ASSERT_GT(port, 0) << "quorvana-server did not start";

  std::string session;
  {
    Client client(port);
    auto [status, login] = client.post("/backend/login/custom", {{"customId", "crash-device"}, {"createAccount", true}}, "");
    ASSERT_EQ(status, 200) << login.dump();
    session = login["sessionToken"];
    // Enough coins for every paid spin below, booked as another server would.
    std::string error;
    auto books = openStore(dbUrl, dataDir, error, {.allowNotDurable = true});
    ASSERT_TRUE(books) << error;
    ASSERT_EQ(books->book({login["accountId"], "test", "", "", "Coins", 1'000'000'000}).outcome, IntegerChange::Changed);
  }

  // Each thread writes its own key with rising sequence numbers, so after a crash the stored
  // number must be at least the last one acknowledged. Every fifth call is a paid wheel spin
  // instead: its booking must survive as well, and the books add up after every crash.
  std::vector<long> lastAcked(kThreads, -1);
  std::atomic<long> coinsAcked{0};
  long coinsAttempted = 0;
  std::mt19937 random(4242);

  for (int round = 0; round < kRounds; ++round) {
    const int killAfter = std::uniform_int_distribution<int>(150, 600)(random);
    std::atomic<int> acks{0};
    std::atomic<int> next{0};
    std::atomic<long> attemptedCoins{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        Client client(port);
        for (long sequence = round * kWritesPerRound; next.fetch_add(1) < kWritesPerRound; ++sequence) {
          if (sequence % 5 == 0) {
            ++attemptedCoins;
            if (client.post("/backend/wheel/spin", {{"kind", "paid"}}, session).first == 200) ++coinsAcked;
            else break;  // the server is gone
          } else {
            const auto status = client.post("/backend/userData/update",
                                            {{"data", {{"w" + std::to_string(t), std::to_string(sequence)}}},
                                             {"permission", "public"}},
                                            session).first;
            if (status != 200) break;
            lastAcked[t] = sequence;
          }
          ++acks;
        }
      });
    }
    // Kill from here once enough writes were acknowledged (bounded wait).
    for (int wait = 0; wait < 600 && acks.load() < killAfter; ++wait) std::this_thread::sleep_for(50ms);
    EXPECT_GE(acks.load(), killAfter) << "round " << round << ": the writes did not get going";
    EXPECT_LT(next.load(), kWritesPerRound) << "round " << round << ": all writes done before the kill";
    EXPECT_TRUE(server->kill()) << "round " << round;
    for (auto& thread : threads) thread.join();
    coinsAttempted += attemptedCoins.load();
    std::printf("%s round %d: killed after %d acknowledged writes (%ld paid spins so far)\n", GetParam().name, round,
                acks.load(), coinsAcked.load());

    if (sqlite) {
      EXPECT_EQ(testing::integrityCheck(dataDir / "quorvana.db"), "ok") << "round " << round;
    }

    server = std::make_unique<ServerProcess>(dataDir, dbUrl);
    port = server->waitForPort();
    ASSERT_GT(port, 0) << "quorvana-server did not restart after round " << round;
    Client client(port);
    auto [status, data] = client.post("/backend/userData/get", nlohmann::json::object(), session);
    ASSERT_EQ(status, 200) << "the session survives the restart: " << data.dump();
    for (int t = 0; t < kThreads; ++t) {
      if (lastAcked[t] < 0) continue;
      const std::string key = "w" + std::to_string(t);
      ASSERT_TRUE(data["data"].contains(key)) << "round " << round << ": lost every write of thread " << t;
      EXPECT_GE(std::stol(data["data"][key]["value"].get<std::string>()), lastAcked[t])
          << "round " << round << ": lost an acknowledged write of thread " << t;
    }
    std::string error;
    auto books = openStore(dbUrl, dataDir, error, {.allowNotDurable = true});
    ASSERT_TRUE(books) << error;
    const auto rows = books->ledger(data["accountId"], "Coins");
    const long spins = std::count_if(rows.begin(), rows.end(), [](const LedgerRow& row) { return row.reason == "wheel"; });
    EXPECT_GE(spins, coinsAcked.load()) << "round " << round << ": lost an acknowledged spin";
    EXPECT_LE(spins, coinsAttempted) << "round " << round;
    EXPECT_EQ(std::to_string(rows.back().balanceAfter), data["data"]["Coins"]["value"].get<std::string>());
    const auto differences = books->auditBooks("Coins", 10);
    EXPECT_TRUE(differences.empty()) << "round " << round << ": the books of " << differences.front().accountId
                                     << " differ after the crash";
  }
  server.reset();
  if (!sqlite) {
    std::string error;
    const auto* database = quorvana::testing::PostgresServer::shared(error);
    ASSERT_TRUE(database) << error;
    const std::string& password = database->password();
    std::stringstream log;
    log << std::ifstream(root.path() / "server.log").rdbuf();
    EXPECT_NE(log.str().find("postgresql://quorvana:***@"), std::string::npos) << "the start line names the store";
    EXPECT_EQ(log.str().find(password), std::string::npos) << "the database password reached the log";
  }
}

// The server died mid-match with the stakes taken (a kill -9 leaves exactly this behind): its
// next start returns them once, and a start after that returns nothing.
TEST_P(ServerCrash, AServerStartReturnsTheStakesOfItsUnfinishedMatchesOnce) {
  testing::TempDir root;
  const auto dataDir = root.path() / "data";
  const std::string dbUrl = GetParam().url(dataDir);
  std::string accountId;
  {
    ServerProcess server(dataDir, dbUrl);
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    auto [status, login] = Client(port).post("/backend/login/custom", {{"customId", "staker"}, {"createAccount", true}}, "");
    ASSERT_EQ(status, 200);
    accountId = login["accountId"];
    std::string error;
    auto store = openStore(dbUrl, dataDir, error, {.allowNotDurable = true});
    ASSERT_TRUE(store) << error;
    // What the server's referee booked when the match started, before the kill.
    MatchBooks books(*store, "main");
    ASSERT_EQ(books.matchStarted({"m1", {{accountId}, {""}}, 700, false}).at(0).outcome, StakeOutcome::Taken);
    ASSERT_TRUE(server.kill());
  }
  std::string error;
  auto store = openStore(dbUrl, dataDir, error, {.allowNotDurable = true});
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->userData(accountId, true, {"Coins"}).at(0).value, "4300");
  for (int start = 0; start < 2; ++start) {
    ServerProcess server(dataDir, dbUrl);
    ASSERT_GT(server.waitForPort(), 0);
    EXPECT_EQ(store->userData(accountId, true, {"Coins"}).at(0).value, "5000") << "start " << start;
  }
  const auto rows = store->ledger(accountId, "Coins");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const LedgerRow& row) { return row.reason == "refund"; }), 1);
  EXPECT_TRUE(store->auditBooks("Coins", 10).empty());
}

// The same through the real server and its referee: a private match of two devices over the
// room service takes both stakes, the server is killed with SIGKILL mid-match, and its next
// start (and only that one) gives both stakes back; the books add up.
TEST_P(ServerCrash, AKillMinusNineMidMatchGivesTheStakesBackOnceAtTheNextStart) {
  using quorvana::testing::TestClient;
  testing::TempDir root;
  const auto dataDir = root.path() / "data";
  const std::string dbUrl = GetParam().url(dataDir);
  std::vector<std::string> accounts;
  {
    ServerProcess server(dataDir, dbUrl, {"--referee"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<TestClient>> devices;
    for (const char* device : {"crash-host", "crash-joiner"}) {
      const auto account = quorvana::testing::newTestAccount(static_cast<unsigned short>(port), device);
      ASSERT_FALSE(account.roomsToken.empty());
      accounts.push_back(account.id);
      devices.push_back(std::make_unique<TestClient>(static_cast<unsigned short>(port), "/rooms"));
      ASSERT_TRUE(devices.back()->authenticate(account.id, account.roomsToken));
    }
    devices[0]->send(nlohmann::json{{"type", "createRoom"}, {"name", "55667788"},
                                    {"options", {{"maxPlayers", 4}, {"customProperties", {{"pc", 800}}}}}});
    ASSERT_FALSE(devices[0]->waitFor("joined").is_null());
    devices[1]->send(nlohmann::json{{"type", "joinRoom"}, {"name", "55667788"}});
    ASSERT_FALSE(devices[1]->waitFor("joined").is_null());
    devices[0]->send(nlohmann::json{{"type", "raiseEvent"}, {"code", 171}, {"content", accounts[0] + ";" + accounts[1]}});
    for (auto& device : devices) {
      nlohmann::json staked;
      for (int seen = 0; seen < 20 && (staked.is_null() || staked["code"] != 65); ++seen) staked = device->waitFor("event", 5s);
      ASSERT_EQ(staked["content"], "800;4200;1600;0");
    }
    ASSERT_TRUE(server.kill());
  }
  std::string error;
  auto store = openStore(dbUrl, dataDir, error, {.allowNotDurable = true});
  ASSERT_TRUE(store) << error;
  for (const auto& account : accounts) EXPECT_EQ(store->userData(account, true, {"Coins"}).at(0).value, "4200");
  for (int start = 0; start < 2; ++start) {
    ServerProcess server(dataDir, dbUrl, {"--referee"});
    ASSERT_GT(server.waitForPort(), 0);
    for (const auto& account : accounts)
      EXPECT_EQ(store->userData(account, true, {"Coins"}).at(0).value, "5000") << "start " << start;
  }
  for (const auto& account : accounts) {
    const auto rows = store->ledger(account, "Coins");
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const LedgerRow& row) { return row.reason == "refund"; }), 1);
  }
  EXPECT_TRUE(store->auditBooks("Coins", 10).empty());
}

INSTANTIATE_TEST_SUITE_P(AllStores, ServerCrash, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server
