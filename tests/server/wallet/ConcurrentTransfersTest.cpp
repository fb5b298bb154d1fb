// Transfers through the wallet's HTTP port at the same time, in both directions between two
// players: each one happens whole or not at all, the total stays what it was, no balance goes
// below zero, and the ledger explains both balances.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"
#include "server/common/ServiceTokens.h"
#include "server/wallet/WalletServer.h"
#include "server/wallet/WalletStore.h"
#include "server/wallet/FormClient.h"

namespace quorvana::server::wallet {
namespace {

// One thread per transfer. The count is even, so each player is the sender of 100.
constexpr int kTransfers = 200;
constexpr int kStartBalance = 300;

class WalletTransfers : public ::testing::TestWithParam<testing::StoreImplementation> {
 protected:
  void SetUp() override { curl_global_init(CURL_GLOBAL_DEFAULT); }
  void TearDown() override { curl_global_cleanup(); }

  // A wallet server on a free port with two players, Ann and Bob, of kStartBalance each, and
  // the sessions their logins would give (signed with the data folder's key).
  std::unique_ptr<WalletServer> startWithTwoPlayers(net::ServerConfig config) {
    const std::string url = GetParam().url(dir.path());
    EXPECT_FALSE(url.empty());
    std::string error;
    config.port = 0;
    auto server = WalletServer::start(url, dir.path(), config, 1, error);
    EXPECT_TRUE(server) << error;
    if (!server) return nullptr;
    WalletStore& wallet = server->store();
    const ServiceTokens sessions(ServiceTokens::loadOrCreateKey(dir.path(), error));
    for (const auto& [email, mobile] : std::vector<std::pair<std::string, std::string>>{
             {"ann@example.com", "0123456789"}, {"bob@example.com", "0987654321"}}) {
      const auto id = wallet.createPlayer({email, "p", mobile, "hash", ""});
      EXPECT_TRUE(id);
      if (!id) return nullptr;
      ids.push_back(*id);
      tokens.push_back(sessions.issue("wallet", std::to_string(*id), std::chrono::hours(1)));
      EXPECT_EQ(wallet.requestDeposit(*id, kStartBalance, "w", "Bank", "T").outcome, Booking::Done);
    }
    for (const auto& request : wallet.requests(true)) EXPECT_EQ(wallet.approve(request.id), Decision::Done);
    return server;
  }

  // The ledger explains both balances, never went below zero, and the total is what it was.
  // Returns the transfers it holds.
  int expectLedgerExplainsBalances(WalletStore& wallet) const {
    const auto ann = wallet.player(ids[0]), bob = wallet.player(ids[1]);
    EXPECT_TRUE(ann && bob);
    if (!ann || !bob) return -1;
    EXPECT_EQ(ann->balance + bob->balance, 2 * kStartBalance);
    std::map<std::int64_t, std::int64_t> sums;
    int outs = 0, ins = 0;
    for (const auto& line : wallet.ledger()) {
      sums[line.playerId] += line.delta;
      EXPECT_EQ(line.balanceAfter, sums[line.playerId]);
      EXPECT_GE(line.balanceAfter, 0);
      outs += line.kind == "transfer_out";
      ins += line.kind == "transfer_in";
    }
    EXPECT_EQ(outs, ins);
    EXPECT_EQ(sums[ids[0]], ann->balance);
    EXPECT_EQ(sums[ids[1]], bob->balance);
    return outs;
  }

  // Transfer `i` of a run, a request of its own: even ones from Ann to Bob, odd ones back.
  testing::FormReply transfer(testing::FormClient& client, int i, int amount) const {
    const std::size_t from = i % 2 == 0 ? 0 : 1;
    return client.post("/api/transferbalance", {{"playerid", std::to_string(ids[from])},
                                                {"amount", std::to_string(amount)},
                                                {"walletaddress", from == 0 ? "0987654321" : "0123456789"},
                                                {"session", tokens[from]},
                                                {"requestid", "transfer-" + std::to_string(i)}});
  }

  testing::TempDir dir;
  std::vector<std::int64_t> ids;    // Ann's, then Bob's
  std::vector<std::string> tokens;  // their sessions
};

TEST_P(WalletTransfers, TwoHundredAtOnceInBothDirectionsKeepTheTotalAndNeverGoNegative) {
  net::ServerConfig config;
  config.ioThreads = 2;
  config.workerThreads = 8;
  auto server = startWithTwoPlayers(config);
  ASSERT_TRUE(server);
  WalletStore& wallet = server->store();
  EXPECT_EQ(server->baseUrl(), "http://127.0.0.1:" + std::to_string(server->port()));

  // Amounts up to 40, so both sides run dry now and then and some transfers are refused.
  std::mt19937 random(7);
  std::vector<int> amounts(kTransfers);
  for (int& amount : amounts) amount = std::uniform_int_distribution<int>(1, 40)(random);
  std::atomic<int> ready{0};
  std::vector<long> statuses(kTransfers, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kTransfers; ++i) {
    threads.emplace_back([&, i] {
      testing::FormClient client(server->port());
      ++ready;
      while (ready.load() < kTransfers) std::this_thread::yield();  // all start together
      statuses[i] = transfer(client, i, amounts[i]).status;
    });
  }
  for (auto& thread : threads) thread.join();
  server->stop();

  std::int64_t expectedAnn = kStartBalance, expectedBob = kStartBalance;
  int accepted = 0, refused = 0;
  for (int i = 0; i < kTransfers; ++i) {
    ASSERT_TRUE(statuses[i] == 200 || statuses[i] == 409) << "transfer " << i << " got " << statuses[i];
    if (statuses[i] != 200) {
      ++refused;
      continue;
    }
    ++accepted;
    const int signedAmount = i % 2 == 0 ? -amounts[i] : amounts[i];
    expectedAnn += signedAmount;
    expectedBob -= signedAmount;
  }
  EXPECT_GT(accepted, 0);
  const auto ann = wallet.player(ids[0]), bob = wallet.player(ids[1]);
  ASSERT_TRUE(ann && bob);
  EXPECT_EQ(ann->balance, expectedAnn) << "accepted " << accepted << ", refused " << refused;
  EXPECT_EQ(bob->balance, expectedBob);
  EXPECT_EQ(expectLedgerExplainsBalances(wallet), accepted);
}

// The server stops while transfers are queued and under way, past a deadline too short for
// them: each one is finished (booked whole, its reply maybe cut off with the connection) or
// refused (never started), and the server, its worker threads and its store end cleanly.
TEST_P(WalletTransfers, AShutdownWithTransfersInFlightFinishesOrRefusesEachAndEndsCleanly) {
  constexpr int kClients = 48;
  net::ServerConfig config;
  config.ioThreads = 2;
  config.workerThreads = 3;
  config.shutdownTimeout = std::chrono::milliseconds(1);
  auto server = startWithTwoPlayers(config);
  ASSERT_TRUE(server);
  std::atomic<int> ready{0}, answered{0};
  std::vector<long> statuses(kClients, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    threads.emplace_back([&, i] {
      testing::FormClient client(server->port());
      ++ready;
      while (ready.load() < kClients) std::this_thread::yield();
      statuses[i] = transfer(client, i, 1 + i % 7).status;
      ++answered;
    });
  }
  // Stop once the first replies are out, with most of the transfers still in the server.
  for (int spin = 0; spin < 2000 && answered.load() == 0; ++spin) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  server->stop();
  // Nothing runs on after the stop, so the server goes at once, with clients still waiting.
  const int booked = expectLedgerExplainsBalances(server->store());
  server.reset();
  for (auto& thread : threads) thread.join();
  int accepted = 0;
  for (int i = 0; i < kClients; ++i) {
    EXPECT_TRUE(statuses[i] == 200 || statuses[i] == 409 || statuses[i] == 503 || statuses[i] == 0)
        << "transfer " << i << " got " << statuses[i];
    accepted += statuses[i] == 200;
  }
  EXPECT_GE(booked, accepted) << "every acknowledged transfer is booked";
}

INSTANTIATE_TEST_SUITE_P(AllStores, WalletTransfers, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server::wallet
