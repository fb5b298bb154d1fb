// The wallet end to end on one device against a real quorvana-server (backend and wallet on
// their own loopback ports): a wallet registration creates the backend account, the balance
// becomes the coins, a deposit the operator approves with `quorvana-server wallet approve`
// shows up at the next balance fetch, and a withdrawal lowers the coins at once and for good.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "online/OnlineDevice.h"
#include "online/OnlineManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"
#include "platform/services/DeviceServices.h"
#include "server/store/TempDir.h"
#include "state/GameManager.h"
#include "support/ServerProcess.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletOnline.h"
#include "wallet/WalletPlayer.h"

namespace quorvana::testing {
namespace {

// Drives one simulated device through a single wallet session against a child server process. The
// walletX calls only start a request: replies take effect while the driver steps the world, so
// each call is followed by a stepping loop that waits for its result. Results are read back from
// the messages collected through the hooks and from the player's coins. The steps build on each
// other, since approval needs the deposit and the withdrawals need the approved 1500 coins.
struct Screen : Component {};

// Runs `quorvana-server ARGS...` to its end (at most 20 s); its exit code, or -1.
int runServerCommand(const std::vector<std::string>& args) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The array borrows the strings' buffers, which stay alive until execv replaces the process;
    // execv needs the closing null pointer to find the end.
    std::vector<const char*> argv{QUORVANA_SERVER_BINARY};
    for (const auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    ::execv(QUORVANA_SERVER_BINARY, const_cast<char* const*>(argv.data()));
    // Reached only if execv failed. _exit leaves without running the exit handlers or flushing the
    // stdio buffers inherited from the test process.
    _exit(127);
  }
  for (int i = 0; i < 2000; ++i) {
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the loop can keep its time
    // limit: 2000 rounds of 10 ms. A child ended by a signal has no exit code and gives -1.
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

TEST(WalletEndToEnd, RegisterDepositApprovedByTheOperatorAndWithdraw) {
  server::testing::TempDir root;
  const auto dataDir = root.path() / "data";
  ServerProcess server(QUORVANA_SERVER_BINARY, dataDir, {"--wallet-listen", "127.0.0.1:0"});
  // Port 0 lets the system pick a free port, so the real number has to come from the running
  // server before the URLs below can be built.
  const int backendPort = server.waitForPort(1), walletPort = server.waitForPort(2);
  ASSERT_GT(backendPort, 0);
  ASSERT_GT(walletPort, 0) << "the wallet service did not start";

  NetLoop loop;
  OnlineDevice device("phone", std::make_shared<FakeAccounts>());
  World& world = *device.world;
  HeadlessDriver driver(world, 0.05);
  services(world).backend = std::make_shared<NetBackend>(loop, world, "http://127.0.0.1:" + std::to_string(backendPort));
  services(world).http = std::make_shared<CurlHttpClient>(world);
  setWalletBaseUrl(world, "http://127.0.0.1:" + std::to_string(walletPort));
  device.start();
  driver.step();
  WorldScope scope(world);
  GameObject& object = world.createObject("WalletScreen");
  // The screen pointer is used until the end of the test, so its object must survive scene
  // changes.
  world.dontDestroyOnLoad(object);
  Screen* screen = &object.AddComponent<Screen>();
  auto runUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      driver.step();
    }
    return done();
  };
  auto coins = [&] { return GameManager::Instance(world).myPlayerData.GetCoins(); };
  std::vector<std::string> shown;
  WalletScreenHooks hooks{[&](const std::string& text) { shown.push_back(text); }, nullptr};

  walletRegister(world, screen, {"ann@example.com", "Ann", "secret1", "0123456789", ""}, nullptr,
                 continueWithAccountCreation(world));
  ASSERT_TRUE(runUntil([&] { return device.online() && device.online()->recordLoaded(); })) << "no backend account";
  EXPECT_FALSE(device.online()->accountId.empty());
  // Up to 6 digits covers only a million values out of about 9.2 * 10^18, so a random id
  // practically never fails this.
  EXPECT_GT(walletPlayerId(world).size(), 6u) << "a random 63-bit id: " << walletPlayerId(world);
  // The registration answers no session; the login the client sends after it does.
  ASSERT_TRUE(runUntil([&] { return !walletSession(world).empty(); })) << "no wallet session";

  fetchWalletBalance(world, screen, onlineManagerCoins(world));
  ASSERT_TRUE(runUntil([&] { return coins() == 0; })) << "the new wallet's balance replaces the starting coins";

  walletDeposit(world, screen, {"addr-1", "1500", "Bank", "TX-1"}, hooks);
  ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.back(), kDepositSent);
  fetchWalletBalance(world, screen, onlineManagerCoins(world));
  // An unchanged balance gives no event to wait for, so this steps for a fixed 60 * 5 ms = 300 ms.
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.step();
  }
  EXPECT_EQ(coins(), 0) << "nothing before the operator approves";
  // The data directory is new, so the deposit above is number 1.
  ASSERT_EQ(runServerCommand({"wallet", "approve", "1", "--data", dataDir.string()}), 0);
  fetchWalletBalance(world, screen, onlineManagerCoins(world));
  ASSERT_TRUE(runUntil([&] { return coins() == 1500; }));

  // Without this the old deposit message would end the next wait at once.
  shown.clear();
  walletWithdraw(world, screen, {"addr-1", "400", "Bank"}, hooks, onlineManagerCoins(world));
  ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.back(), kWithdrawalSent);
  // No fetch is called here; 1500 - 400 = 1100 arrives through the coins callback given to
  // walletWithdraw.
  ASSERT_TRUE(runUntil([&] { return coins() == 1100; })) << "the wallet's balance, asked again at once";
  shown.clear();
  walletWithdraw(world, screen, {"addr-1", "5000", "Bank"}, hooks, onlineManagerCoins(world));
  ASSERT_TRUE(runUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown.back(), "Insufficient balance");
  EXPECT_EQ(coins(), 1100) << "a refusal books nothing";
  fetchWalletBalance(world, screen, onlineManagerCoins(world));
  for (int i = 0; i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.step();
  }
  EXPECT_EQ(coins(), 1100) << "the wallet holds the withdrawal too";
  services(world).http.reset();
}

}  // namespace
}  // namespace quorvana::testing
