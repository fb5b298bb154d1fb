// The wallet through the real server: quorvana-server serves the wallet on its own loopback port
// while client threads transfer money back and forth; the test kills it with SIGKILL mid-burst.
// Every transfer the server acknowledged is in the ledger with both its halves, no transfer is
// there by half, the total is unchanged, and the restarted server answers the same balances.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "server/store/TempDir.h"
#include "server/wallet/FormClient.h"
#include "server/wallet/WalletStore.h"
#include "support/ServerProcess.h"
#include "support/StoreImplementations.h"

namespace quorvana::server::wallet {
namespace {

using namespace std::chrono_literals;

// A thread's amounts span 10'000 numbers and a round's 1'000'000, so more than 100 threads would
// let two rounds share an amount.
constexpr int kThreads = 8;
constexpr int kRounds = 2;
// Large enough that no transfer is refused for lack of money. Each thread alternates the direction
// with nearly equal amounts, so it shifts little more than one amount, at most about 1.07 million,
// and a refusal would end its loop as if the server had died.
constexpr std::int64_t kStartBalance = 100'000'000;
// Indexed from 0 while players are numbered from 1, so the receiver of a transfer is kMobiles[2 -
// sender]: sender 1 reaches index 1, sender 2 index 0.
const char* const kMobiles[2] = {"0123456789", "0987654321"};

class WalletServer : public quorvana::testing::ServerProcess {
 public:
  // Port 0 lets the system choose a free port, so a restarted server may listen elsewhere and its
  // port has to be asked for again.
  WalletServer(const std::filesystem::path& dataDir, const std::string& dbUrl)
      : quorvana::testing::ServerProcess(QUORVANA_SERVER_BINARY, dataDir,
                                         {"--wallet-listen", "127.0.0.1:0", "--db", dbUrl, "--allow-not-durable"}) {}
  int walletPort() { return waitForPort(2); }
};

class WalletCrash : public ::testing::TestWithParam<testing::StoreImplementation> {};

// Both rounds run on one data folder, and the two maps of amounts outlive a round, so the second
// round also proves that the first round's transfers survived another kill.
TEST_P(WalletCrash, AKillMinusNineLosesNoAcknowledgedTransferAndAppliesNoneByHalf) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::TempDir root;
  const auto dataDir = root.path() / "data";
  const std::string dbUrl = GetParam().url(dataDir);
  ASSERT_FALSE(dbUrl.empty());
  auto server = std::make_unique<WalletServer>(dataDir, dbUrl);
  int port = server->walletPort();
  ASSERT_GT(port, 0) << "quorvana-server did not start its wallet";
  // Player 1 and 2 of this test: their wallet ids and the sessions their logins gave.
  std::string ids[3], sessions[3];
  {
    testing::FormClient client(port);
    for (int p = 0; p < 2; ++p) {
      const std::string email = "p" + std::to_string(p) + "@example.com";
      const auto reply = client.post("/api/newPlayer", {{"email", email},
                                                         {"username", "P" + std::to_string(p)},
                                                         {"password", "secret1"},
                                                         {"mobile", kMobiles[p]},
                                                         {"usereferalcode ", ""}});
      ASSERT_EQ(reply.status, 200) << reply.body;
      // ["Login Success","ID","USERNAME","MOBILE","EMAIL","SESSION"]
      const std::string login = client.post("/api/Login", {{"email", email}, {"password", "secret1"}}).body;
      std::vector<std::string> parts;
      // Cuts off the brackets, then splits at commas and cuts the quotes off each part. This holds
      // only while no element contains a comma.
      std::stringstream list(login.substr(1, login.size() - 2));
      for (std::string part; std::getline(list, part, ',');) parts.push_back(part.substr(1, part.size() - 2));
      ASSERT_EQ(parts.size(), 6u) << login;
      // Index 0 stays unused, so ids and sessions are indexed by the player number 1 or 2 that the
      // maps store as sender.
      ids[p + 1] = parts[1];
      sessions[p + 1] = parts[5];
      ASSERT_EQ(client.post("/api/deposite", {{"playerid", ids[p + 1]}, {"amount", std::to_string(kStartBalance)},
                                               {"walletaddress", "w"}, {"accounttype", "Bank"}, {"Transionno", "T"},
                                               {"session", sessions[p + 1]}, {"requestid", "start"}}).status, 200);
    }
    // The operator approves while the server runs: both open the same database.
    std::string error;
    auto store = WalletStore::open(dbUrl, dataDir, error);
    ASSERT_TRUE(store) << error;
    // A deposit is only a request until it is approved. Without this step both balances would be 0
    // and the first transfers would be refused.
    for (const auto& request : store->requests(true)) ASSERT_EQ(store->approve(request.id), Decision::Done);
  }

  // Each transfer has an amount no other transfer has, so the ledger tells which ones happened.
  std::mutex mutex;
  std::map<std::int64_t, int> acknowledged;  // amount -> sender (1 or 2)
  std::map<std::int64_t, int> attempted;
  // The fixed seed repeats the same kill thresholds from run to run.
  std::mt19937 random(99);
  for (int round = 0; round < kRounds; ++round) {
    const int killAfter = std::uniform_int_distribution<int>(100, 300)(random);
    std::atomic<int> acks{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        testing::FormClient client(port);
        for (int sequence = 0; sequence < 5000 && !stop.load(); ++sequence) {
          // Round 1, thread 3, sequence 5 gives 1 + 1'000'000 + 30'000 + 5 = 1'030'006, sent by
          // player (3 + 5) % 2 + 1 = 1.
          const std::int64_t amount = 1 + round * 1'000'000 + t * 10'000 + sequence;
          const int sender = (t + sequence) % 2 + 1;
          {
            // Noted before the call, because the server may book a transfer and die before it
            // replies. Such an amount is in the ledger without being acknowledged, and must still
            // count as attempted.
            std::lock_guard lock(mutex);
            attempted[amount] = sender;
          }
          const auto reply = client.post("/api/transferbalance", {{"playerid", ids[sender]},
                                                                 {"amount", std::to_string(amount)},
                                                                 {"walletaddress", kMobiles[2 - sender]},
                                                                 {"session", sessions[sender]},
                                                                 {"requestid", "t" + std::to_string(amount)}});
          if (reply.status != 200) break;  // the server is gone
          std::lock_guard lock(mutex);
          acknowledged[amount] = sender;
          ++acks;
        }
      });
    }
    // Waits at most 600 times 50 ms, 30 seconds, for enough acknowledgements.
    for (int wait = 0; wait < 600 && acks.load() < killAfter; ++wait) std::this_thread::sleep_for(50ms);
    // These checks don't return from the test, since leaving while the threads are still joinable
    // would terminate the whole process.
    EXPECT_GE(acks.load(), killAfter) << "round " << round << ": the transfers did not get going";
    EXPECT_TRUE(server->kill()) << "round " << round;
    // Set only after the kill, so that the kill meets running calls. The join then makes it
    // possible to read both maps without the mutex.
    stop = true;
    for (auto& thread : threads) thread.join();

    std::string error;
    auto store = WalletStore::open(dbUrl, dataDir, error);
    ASSERT_TRUE(store) << error;
    // amount -> (sender of the out half, receiver of the in half), as 1 or 2
    std::map<std::int64_t, std::pair<int, int>> halves;
    // Anyone who isn't player 1 counts as player 2, which is enough with two players registered.
    const auto numberOf = [&](std::int64_t playerId) { return std::to_string(playerId) == ids[1] ? 1 : 2; };
    std::map<std::int64_t, std::int64_t> sums;
    for (const auto& line : store->ledger()) {
      sums[line.playerId] += line.delta;
      EXPECT_EQ(line.balanceAfter, sums[line.playerId]);
      EXPECT_GE(line.balanceAfter, 0);
      // The outgoing line has a negative delta, so it is negated to share a key with the incoming
      // one: -1'030'006 and 1'030'006 both land under 1'030'006.
      if (line.kind == "transfer_out") halves[-line.delta].first = numberOf(line.playerId);
      if (line.kind == "transfer_in") halves[line.delta].second = numberOf(line.playerId);
    }
    // A side still at 0 was never filled in, which means that half has no ledger line.
    for (const auto& [amount, sides] : halves) {
      EXPECT_NE(sides.first, 0) << "a transfer of " << amount << " arrived but never left";
      EXPECT_NE(sides.second, 0) << "a transfer of " << amount << " left but never arrived";
      EXPECT_NE(sides.first, sides.second);
      EXPECT_TRUE(attempted.count(amount)) << amount;
    }
    for (const auto& [amount, sender] : acknowledged) {
      ASSERT_TRUE(halves.count(amount)) << "round " << round << ": lost the acknowledged transfer of " << amount;
      EXPECT_EQ(halves[amount].first, sender);
    }
    const auto first = store->player(std::stoll(ids[1])), second = store->player(std::stoll(ids[2]));
    EXPECT_EQ(first->balance + second->balance, 2 * kStartBalance) << "round " << round;
    EXPECT_EQ(sums[std::stoll(ids[1])], first->balance);
    EXPECT_EQ(sums[std::stoll(ids[2])], second->balance);
    store.reset();

    // The new process gets the same folder and database, so it has to continue from what the
    // killed one left behind.
    server = std::make_unique<WalletServer>(dataDir, dbUrl);
    port = server->walletPort();
    ASSERT_GT(port, 0) << "quorvana-server did not restart after round " << round;
    testing::FormClient client(port);
    // The session was issued before the first kill and is sent unchanged.
    EXPECT_EQ(client.post("/api/getbalance", {{"playerid", ids[1]}, {"session", sessions[1]}}).body,
              "[\"balance\",\"" + std::to_string(first->balance) + "\"]")
        << "the session survives the restart";
  }
  curl_global_cleanup();
}

INSTANTIATE_TEST_SUITE_P(AllStores, WalletCrash, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server::wallet
