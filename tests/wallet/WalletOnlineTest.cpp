// The wallet handing over to the online manager on a whole device: an accepted registration
// creates the backend account with what was typed, an accepted login goes on to the backend
// e-mail login (a refused one does not), and a fetched balance becomes the player's coins.
#include <gtest/gtest.h>

#include <thread>

#include "online/OnlineDevice.h"
#include "online/OnlineManager.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "wallet/FormServer.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletOnline.h"
#include "wallet/WalletPlayer.h"

namespace quorvana::testing {
namespace {

struct Screen : Component {};

// The wallet service as a device meets it: registration, login and the balance.
ScriptedReply walletPeer(const FormRequest& request) {
  if (request.path == "/api/newPlayer") return {200, R"(["Record Save","Ann","0123456789","7"])"};
  if (request.path == "/api/getbalance") return {200, R"(["balance","777"])"};
  if (request.body.find("password=hunter22") != std::string::npos)
    return {200, R"(["Login Success","7","Ann","0123456789","ann@example.com",""])"};
  return {200, R"(["User not found","7","","","",""])"};
}

struct WalletDevice : ::testing::Test {
  std::shared_ptr<FakeAccounts> accounts = std::make_shared<FakeAccounts>();
  FormServer wallet{walletPeer};
  std::unique_ptr<OnlineDevice> device;
  std::unique_ptr<HeadlessDriver> driver;
  Screen* screen = nullptr;

  void SetUp() override {
    device = std::make_unique<OnlineDevice>("phone", accounts);
    driver = std::make_unique<HeadlessDriver>(*device->world, 0.05);
    World& world = *device->world;
    services(world).http = std::make_shared<CurlHttpClient>(world);
    setWalletBaseUrl(world, wallet.baseUrl());
    device->start();
    driver->step();
    GameObject& object = world.createObject("WalletScreen");
    world.dontDestroyOnLoad(object);  // it outlives the login scene, as the reply handling must
    screen = &object.AddComponent<Screen>();
  }
  void TearDown() override { services(*device->world).http.reset(); }

  World& world() { return *device->world; }
  // Steps the device while real replies come in, for about 10 s of wall-clock time at most.
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      driver->step();
    }
    return done();
  }
  bool loggedIn() { return device->online() && device->online()->recordLoaded(); }
};

TEST_F(WalletDevice, AnAcceptedRegistrationCreatesTheBackendAccountAndTheBalanceBecomesTheCoinsShown) {
  WorldScope scope(world());
  walletRegister(world(), screen, {"ann@example.com", "Ann", "secret1", "0123456789", ""}, nullptr,
                 continueWithAccountCreation(world()));
  ASSERT_TRUE(runUntil([&] { return loggedIn(); }));
  ASSERT_EQ(accounts->emails.count("ann@example.com"), 1u);
  EXPECT_EQ(accounts->emails["ann@example.com"].password, "secret1");
  EXPECT_EQ(walletPlayerId(world()), "7");

  fetchWalletBalance(world(), screen, onlineManagerCoins(world()));
  ASSERT_TRUE(runUntil([&] { return GameManager::Instance(world()).myPlayerData.GetCoins() == 777; }));
  // The backend's coins are the server's: the device shows the wallet's balance and writes none.
  const std::string account = device->online()->accountId;
  EXPECT_EQ(accounts->data[account]["Coins"], "5000");
}

TEST_F(WalletDevice, OnlyAnAcceptedWalletLoginGoesOnToTheBackendLogin) {
  WorldScope scope(world());
  const std::string account = accounts->newAccount();
  accounts->emails["ann@example.com"] = {"hunter22", account};

  walletLogin(world(), screen, {"ann@example.com", "wrong"}, continueWithEmailLogin(world()));
  ASSERT_TRUE(runUntil([&] { return wallet.requestCount() == 1; }));
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver->step();
  }
  EXPECT_EQ(std::count(device->backend->calls.begin(), device->backend->calls.end(), "loginWithEmail"), 0);
  EXPECT_FALSE(hasWalletPlayerId(world()));

  walletLogin(world(), screen, {"ann@example.com", "hunter22"}, continueWithEmailLogin(world()));
  ASSERT_TRUE(runUntil([&] { return loggedIn(); }));
  EXPECT_EQ(device->online()->accountId, account);
  EXPECT_EQ(walletPlayerId(world()), "7");
}

}  // namespace
}  // namespace quorvana::testing
