// Password hashing never holds up other work: logins hash on a pool of their own, and the
// logins of one account take turns instead of hashing in parallel.

#include <atomic>
#include <thread>
#include <vector>

#include "server/backend/LoopbackBackend.h"
#include "server/backend/TurnsPerKey.h"

namespace quorvana::server::testing {
namespace {

TEST(TurnsPerKey, OneKeyHoldsOneTurnAtATimeAndOtherKeysAreNotHeldUp) {
  TurnsPerKey turns(3, std::chrono::seconds(30));
  std::atomic<int> inside{0}, mostInside{0}, refused{0}, served{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> callers;
  for (int i = 0; i < 20; ++i) {
    callers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      const TurnsPerKey::Turn turn(turns, "email:one@example.org");
      if (!turn.held()) {
        ++refused;
        return;
      }
      const int now = ++inside;
      int seen = mostInside;
      while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // widens the window a race would need
      --inside;
      ++served;
    });
  }
  go = true;
  // While that account's line is busy, another account's turn is given at once.
  for (int i = 0; i < 5; ++i) {
    const TurnsPerKey::Turn other(turns, "email:two@example.org");
    EXPECT_TRUE(other.held());
  }
  for (auto& caller : callers) caller.join();
  EXPECT_EQ(mostInside.load(), 1) << "one account never has two turns at once";
  EXPECT_GT(refused.load(), 0) << "past the few waiting places, callers are refused";
  EXPECT_GE(served.load(), 1);
  EXPECT_EQ(served + refused, 20);
}

class Hashing : public LoopbackBackend {
 protected:
  static net::ServerConfig fewWorkers() {
    auto config = TestServer::shortTimeouts();
    config.workerThreads = 1;  // a single data worker: any hash on it would hold up everyone
    config.hashWorkerThreads = 8;  // more than one account's few places in line
    return config;
  }
  Hashing() : LoopbackBackend(fewWorkers()) {}
};

TEST_F(Hashing, ConcurrentLoginsOfOneAccountLeaveOtherPlayersServed) {
  ASSERT_EQ(post("/backend/register", {{"email", "busy@example.org"}, {"password", "pass-word-1"}}).status, 200);
  const auto other = post("/backend/login/custom", {{"customId", "other-player"}, {"createAccount", true}});
  ASSERT_EQ(other.status, 200);
  const std::string otherSession = other.body.value("sessionToken", "");

  constexpr int kLogins = 100;
  std::atomic<int> answered{0}, ok{0}, tooMany{0}, unexpected{0};
  std::vector<std::thread> logins;
  for (int i = 0; i < kLogins; ++i) {
    logins.emplace_back([&] {
      const auto reply = post("/backend/login/email", {{"email", "busy@example.org"}, {"password", "pass-word-1"}});
      if (reply.status == 200) ++ok;
      else if (reply.status == 429) ++tooMany;
      else ++unexpected;
      ++answered;
    });
  }
  // Once the first login is answered (hashes are running and queued), the other player asks
  // for his data.
  while (answered == 0) std::this_thread::yield();
  int servedMeanwhile = 0;
  for (int i = 0; i < 5; ++i) {
    if (post("/backend/userData/get", nlohmann::json::object(), otherSession).status == 200 && answered < kLogins) {
      ++servedMeanwhile;
    }
  }
  for (auto& login : logins) login.join();
  EXPECT_EQ(unexpected.load(), 0) << "every login is answered or refused with 429, none fails";
  EXPECT_GE(ok.load(), 1);
  EXPECT_GT(tooMany.load(), 0);
  EXPECT_GT(servedMeanwhile, 0) << "the other player's requests do not queue behind the hashes";
}

}  // namespace
}  // namespace quorvana::server::testing
