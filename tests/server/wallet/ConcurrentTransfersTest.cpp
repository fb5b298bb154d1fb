// Transfers through the wallet's HTTP port at the same time, in both directions between two
// players: each one happens whole or not at all, the total stays what it was, no balance goes
// below zero, and the ledger explains both balances.

#include <gtest/gtest.h>

#include <atomic>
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

constexpr int kTransfers = 200;
constexpr int kStartBalance = 300;

class WalletTransfers : public ::testing::TestWithParam<testing::StoreImplementation> {};

TEST_P(WalletTransfers, TwoHundredAtOnceInBothDirectionsKeepTheTotalAndNeverGoNegative) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::TempDir dir;
  const std::string url = GetParam().url(dir.path());
  ASSERT_FALSE(url.empty());
  std::string error;
  net::ServerConfig config;
  config.port = 0;
  config.ioThreads = 2;
  config.workerThreads = 8;
  auto server = WalletServer::start(url, dir.path(), config, 1, error);
  ASSERT_TRUE(server) << error;
  WalletStore& wallet = server->store();
  // The sessions a login would give, signed with the data folder's key.
  const ServiceTokens sessions(ServiceTokens::loadOrCreateKey(dir.path(), error));
  std::vector<std::string> ids, tokens;
  for (const auto& [email, mobile] : std::vector<std::pair<std::string, std::string>>{{"ann@example.com", "0123456789"},
                                                                                      {"bob@example.com", "0987654321"}}) {
    const auto id = wallet.createPlayer({email, "p", mobile, "hash", ""});
    ASSERT_TRUE(id);
    ids.push_back(std::to_string(*id));
    tokens.push_back(sessions.issue("wallet", ids.back(), std::chrono::hours(1)));
    ASSERT_EQ(wallet.requestDeposit(*id, kStartBalance, "w", "Bank", "T").outcome, Booking::Done);
  }
  for (const auto& request : wallet.requests(true)) ASSERT_EQ(wallet.approve(request.id), Decision::Done);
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
      const bool fromAnn = i % 2 == 0;
      ++ready;
      while (ready.load() < kTransfers) std::this_thread::yield();  // all start together
      statuses[i] = client.post("/api/transferbalance", {{"playerid", ids[fromAnn ? 0 : 1]},
                                                         {"amount", std::to_string(amounts[i])},
                                                         {"walletaddress", fromAnn ? "0987654321" : "0123456789"},
                                                         {"session", tokens[fromAnn ? 0 : 1]},
                                                         {"requestid", "transfer-" + std::to_string(i)}})
                        .status;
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
  const std::int64_t annId = std::stoll(ids[0]), bobId = std::stoll(ids[1]);
  const auto ann = wallet.player(annId), bob = wallet.player(bobId);
  ASSERT_TRUE(ann && bob);
  EXPECT_EQ(ann->balance + bob->balance, 2 * kStartBalance);
  EXPECT_EQ(ann->balance, expectedAnn) << "accepted " << accepted << ", refused " << refused;
  EXPECT_EQ(bob->balance, expectedBob);

  std::map<std::int64_t, std::int64_t> sums;
  int outs = 0, ins = 0;
  for (const auto& line : wallet.ledger()) {
    sums[line.playerId] += line.delta;
    EXPECT_EQ(line.balanceAfter, sums[line.playerId]);
    EXPECT_GE(line.balanceAfter, 0);
    outs += line.kind == "transfer_out";
    ins += line.kind == "transfer_in";
  }
  EXPECT_EQ(outs, accepted);
  EXPECT_EQ(ins, accepted);
  EXPECT_EQ(sums[annId], ann->balance);
  EXPECT_EQ(sums[bobId], bob->balance);
  curl_global_cleanup();
}

INSTANTIATE_TEST_SUITE_P(AllStores, WalletTransfers, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server::wallet
