// Durability under a hard kill: a child process writes user data from many threads and reports
// each write the store acknowledged through a pipe; the test kills it with SIGKILL mid-burst,
// reopens the database and checks that every acknowledged write is there and the file is sound.
// Repeated over several rounds on the same database, so recovery from one crash is itself
// crashed into. On SQLite and on PostgreSQL (where the killed process is the database's client).

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "server/store/IntegrityCheck.h"
#include "support/StoreImplementations.h"
#include "server/store/TempDir.h"

namespace quorvana::server {
namespace {

constexpr int kThreads = 8;
constexpr int kWritesPerThread = 125;  // 1000 concurrent writes per round
constexpr int kRounds = 3;
const std::string kAccount = "CRASH";

// The child: opens the store and writes until killed; every acknowledged write becomes one
// line on `ackFd` ("K key" for user data, "C" for a coin increment). Never returns.
[[noreturn]] void writeUntilKilled(const std::string& url, const std::filesystem::path& dir, int round, int ackFd) {
  std::string error;
  auto store = openStore(url, dir, error, {.allowNotDurable = true});
  if (!store) _exit(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kWritesPerThread; ++i) {
        const std::string key = "r" + std::to_string(round) + "t" + std::to_string(t) + "i" + std::to_string(i);
        std::string ack;
        if (i % 5 == 0) {
          if (store->addToInteger(kAccount, "Coins", 1, 0, INT32_MAX).outcome == IntegerChange::Changed) ack = "C\n";
        } else if (store->updateUserData(kAccount, {{key, "value of " + key, DataPermission::Public, 0}}, 1000000)) {
          ack = "K " + key + "\n";
        }
        if (!ack.empty() && ::write(ackFd, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) _exit(3);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Done before the kill came: say so and wait for it (bounded, should the parent be gone).
  if (::write(ackFd, "D\n", 2) != 2) _exit(3);
  ::alarm(30);
  for (;;) ::pause();
}

class StoreCrash : public ::testing::TestWithParam<testing::StoreImplementation> {};

TEST_P(StoreCrash, EveryAcknowledgedWriteSurvivesAKillMinusNineMidBurst) {
  testing::TempDir dir;
  const std::string url = GetParam().url(dir.path());
  ASSERT_FALSE(url.empty());
  const bool sqlite = url.starts_with("sqlite:");
  {
    std::string error;
    auto store = openStore(url, dir.path(), error, {.allowNotDurable = true});
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->accountForCustomId("crash-device", true, kAccount).accountId, kAccount);
    ASSERT_TRUE(store->updateUserData(kAccount, {{"Coins", "0", DataPermission::Public, 0}}, 10));
  }
  std::mt19937 random(20240607);
  std::set<std::string> acknowledged;
  std::int64_t coinsAcknowledged = 0;
  std::int64_t coinsAttemptedMax = 0;

  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      writeUntilKilled(url, dir.path(), round, fds[1]);
    }
    ::close(fds[1]);
    // Kill somewhere in the middle of the burst, at a different point each round.
    const int killAfter = std::uniform_int_distribution<int>(100, 700)(random);
    int acks = 0;
    bool killed = false;
    bool finishedFirst = false;
    std::string pending;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
      if (got <= 0) break;  // the child is gone and every acknowledgement it sent is read
      pending.append(buffer, static_cast<std::size_t>(got));
      std::size_t newline;
      while ((newline = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, newline);
        pending.erase(0, newline + 1);
        if (line == "D") finishedFirst = true;
        else if (line == "C") ++coinsAcknowledged;
        else acknowledged.insert(line.substr(2));
        ++acks;
      }
      if (!killed && (acks >= killAfter || finishedFirst)) {
        ::kill(child, SIGKILL);
        killed = true;
      }
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(finishedFirst) << "round " << round << " wrote everything before the kill; raise the write count";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "round " << round << " status " << status;
    coinsAttemptedMax += kThreads * ((kWritesPerThread + 4) / 5);
    std::printf("%s round %d: killed after %d acknowledged writes\n", GetParam().name, round, acks);

    if (sqlite) {
      EXPECT_EQ(testing::integrityCheck(dir.path() / "quorvana.db"), "ok") << "round " << round;
    }
    std::string error;
    auto store = openStore(url, dir.path(), error, {.allowNotDurable = true});
    ASSERT_TRUE(store) << error;
    std::set<std::string> stored;
    std::int64_t coins = -1;
    for (const auto& entry : store->userData(kAccount, true, {})) {
      if (entry.key == "Coins") coins = std::stoll(entry.value);
      else if (entry.value == "value of " + entry.key) stored.insert(entry.key);
    }
    for (const auto& key : acknowledged) EXPECT_TRUE(stored.contains(key)) << "lost acknowledged write " << key;
    // A coin increment may commit just before the kill without its acknowledgement getting out,
    // never the other way round.
    EXPECT_GE(coins, coinsAcknowledged) << "round " << round;
    EXPECT_LE(coins, coinsAttemptedMax) << "round " << round;
  }
  EXPECT_GT(acknowledged.size(), 300u);
}

INSTANTIATE_TEST_SUITE_P(AllStores, StoreCrash, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server
