// The game's backend client against a real quorvana-server on a loopback port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"
#include "support/ServerProcess.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

// Runs one server process for the whole suite and lets simulated devices call it over loopback
// HTTP. A call's result comes back through a callback, so each test stores it in an optional or a
// string and steps the device's driver until it is set. The suite setup has to run before a Device
// is built, because the device's address is made from the shared port. The last test needs no
// server and checks what a client reports when nothing answers.
class RealServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps two runs of the binary at the same time out of each other's
    // data.
    folder_ = new fs::path(fs::temp_directory_path() / ("quorvana-netbackend-" + std::to_string(::getpid())));
    fs::create_directories(*folder_ / "data");
    server_ = new testing::ServerProcess(QUORVANA_SERVER_BINARY, *folder_ / "data");
    port_ = server_->waitForPort();
  }
  static void TearDownTestSuite() {
    // The process object goes first, so its destructor has run before the folder it was given is
    // removed.
    delete server_;
    fs::remove_all(*folder_);
    delete folder_;
  }
  // A fatal failure in SetUp skips the test body, so no test goes on to call port 0.
  void SetUp() override { ASSERT_GT(port_, 0) << "quorvana-server did not start"; }

  // A device: a world with its own backend client.
  struct Device {
    // The order of the members matters: the driver and the backend are built from the world and
    // the loop above them, and destruction runs in reverse, so the backend goes first.
    World world;
    HeadlessDriver driver{world, 0.01};
    NetLoop loop;
    NetBackend backend{loop, world, "http://127.0.0.1:" + std::to_string(port_)};
    // Sleeps 5 ms and steps the driver up to 1000 times, so it gives up after about 5 seconds. The
    // condition is read once more at the end, so one met by the last step still counts.
    bool waitFor(const std::function<bool()>& done) {
      for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        driver.step();
      }
      return done();
    }
    LoginResult guest(const std::string& id) {
      std::optional<BackendResult> result;
      LoginResult login;
      backend.loginWithCustomId(id, true, [&](BackendResult r, LoginResult l) {
        result = r;
        login = l;
      });
      EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
      // The check of `result` comes first, so a login that timed out is reported as "no reply" and
      // an empty optional is not read.
      EXPECT_TRUE(result && result->ok) << (result ? result->error : "no reply");
      return login;
    }
  };

  static inline fs::path* folder_ = nullptr;
  static inline testing::ServerProcess* server_ = nullptr;
  static inline int port_ = 0;
};

TEST_F(RealServer, AGuestLogsInWritesItsOwnDataAndNeverTheCoins) {
  Device device;
  const LoginResult first = device.guest("device-guest-1");
  EXPECT_TRUE(first.newlyCreated);
  EXPECT_EQ(device.guest("device-guest-1").accountId, first.accountId);  // the same device, the same account

  std::optional<BackendResult> wrote, refused;
  device.backend.updateUserData({{"AvatarIndex", "3"}}, [&](BackendResult r) { wrote = r; });
  // Mixes a key the client may write with one it may not. AvatarIndex is 4 here and 3 in the write
  // above, so reading 3 later shows that the whole request was refused.
  device.backend.updateUserData({{"Coins", "999999"}, {"AvatarIndex", "4"}}, [&](BackendResult r) { refused = r; });
  ASSERT_TRUE(device.waitFor([&] { return wrote.has_value() && refused.has_value(); }));
  ASSERT_TRUE(wrote->ok) << wrote->error;
  EXPECT_FALSE(refused->ok);
  EXPECT_EQ(refused->code, "server_only");
  std::optional<BackendResult> added;
  device.backend.addCoins(350, [&](BackendResult r, int) { added = r; });
  ASSERT_TRUE(device.waitFor([&] { return added.has_value(); }));
  EXPECT_EQ(added->code, "server_only");

  std::optional<UserData> data;
  device.backend.getUserData(first.accountId, [&](BackendResult r, std::optional<UserData> d) {
    EXPECT_TRUE(r.ok);
    // An answer without data still fills the optional, so the wait below ends at once and does not
    // run into its time limit.
    data = d.value_or(UserData{});
  });
  ASSERT_TRUE(device.waitFor([&] { return data.has_value(); }));
  EXPECT_EQ(data->at("Coins"), "5000") << "the server's first coins, nothing else";
  EXPECT_EQ(data->at("AvatarIndex"), "3") << "a refused write writes none of its keys";

  std::string token;
  device.backend.getServiceToken("rooms", [&](BackendResult r, std::string t) {
    EXPECT_TRUE(r.ok);
    // The "?" stands for an empty token: the wait ends on it and the last check then fails.
    token = t.empty() ? "?" : t;
  });
  ASSERT_TRUE(device.waitFor([&] { return !token.empty(); }));
  EXPECT_NE(token, "?");
}

TEST_F(RealServer, RefusalsCarryTheServicesCodeAndMessage) {
  Device device;
  std::optional<BackendResult> noSession;
  device.backend.updateUserData({{"Coins", "1"}}, [&](BackendResult r) { noSession = r; });
  ASSERT_TRUE(device.waitFor([&] { return noSession.has_value(); }));
  EXPECT_FALSE(noSession->ok);
  // The server did answer, so the refusal is not marked as a transport failure.
  EXPECT_FALSE(noSession->transport);
  EXPECT_EQ(noSession->code, "unauthorized");

  std::optional<BackendResult> wrong;
  device.backend.loginWithEmail("nobody@example.org", "not-the-password", [&](BackendResult r, LoginResult) { wrong = r; });
  ASSERT_TRUE(device.waitFor([&] { return wrong.has_value(); }));
  EXPECT_EQ(wrong->code, "invalid_credentials");
  EXPECT_FALSE(wrong->error.empty());
  EXPECT_TRUE(device.backend.loggedInAccount().empty());
}

// A logout on one device revokes the account's sessions: the other device's next call is
// answered as worth retrying, and the game is told once to log in again.
TEST_F(RealServer, ASessionRevokedElsewhereAsksTheGameToLogInAgain) {
  Device phone, tablet;
  phone.guest("device-revoked-1");
  // The same id gives the same account, so tablet and phone hold two sessions of it.
  tablet.guest("device-revoked-1");
  int ended = 0;
  phone.backend.onSessionEnded([&] { ++ended; });
  std::optional<BackendResult> loggedOut;
  tablet.backend.logout([&](BackendResult r) { loggedOut = r; });
  ASSERT_TRUE(tablet.waitFor([&] { return loggedOut.has_value(); }));
  ASSERT_TRUE(loggedOut->ok) << loggedOut->error;

  std::optional<BackendResult> refused;
  phone.backend.getServiceToken("rooms", [&](BackendResult r, std::string) { refused = r; });
  ASSERT_TRUE(phone.waitFor([&] { return refused.has_value(); }));
  EXPECT_FALSE(refused->ok);
  EXPECT_TRUE(refused->transport) << "retried once logged in again, not dropped";
  EXPECT_EQ(refused->code, "session_ended");
  EXPECT_EQ(ended, 1);

  // The new login uses the same backend and the same handler, so the count of 1 below shows that
  // logging in again does not repeat the notice.
  phone.guest("device-revoked-1");
  std::string token;
  phone.backend.getServiceToken("rooms", [&](BackendResult r, std::string t) { token = r.ok ? t : "?"; });
  ASSERT_TRUE(phone.waitFor([&] { return !token.empty(); }));
  EXPECT_NE(token, "?");
  EXPECT_EQ(ended, 1);
}

TEST(NoServer, ATransportFailureIsMarkedForRetry) {
  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  // Nothing is expected to listen on port 1, so the failure comes from the connection and not from
  // a service's reply.
  NetBackend backend(loop, world, "http://127.0.0.1:1");
  std::optional<BackendResult> result;
  backend.loginWithCustomId("x", true, [&](BackendResult r, LoginResult) { result = r; });
  for (int i = 0; i < 1000 && !result; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    driver.step();
  }
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->ok);
  EXPECT_TRUE(result->transport);
}

}  // namespace
}  // namespace quorvana
