// Several devices of one account count their games at once through the game's own write queue
// and backend client, against the real server: the counter is the server's, so none of the
// thousand writes changes it, and every queue drains.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "online/PlayerDataSync.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetLoop.h"
#include "platform/services/DeviceServices.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "support/ServerProcess.h"

namespace quorvana {
namespace {

namespace fs = std::filesystem;

// One player's device with its own world, network loop and backend client, all against the same
// server. Nothing moves by itself: replies and queued writes advance when driver.step() runs.
struct Device {
  explicit Device(int port) : backend(std::make_shared<NetBackend>(loop, world, "http://127.0.0.1:" + std::to_string(port))) {
    services(world).backend = backend;
  }
  // The server answers in real time, so each step is preceded by a real pause of 2 ms; 2000 steps
  // wait at least 4 seconds. The condition is asked once more at the end, as the last step may
  // have met it.
  bool waitFor(const std::function<bool()>& done, int steps = 2000) {
    for (int i = 0; i < steps && !done(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      driver.step();
    }
    return done();
  }
  MyPlayerData& mine() { return GameManager::Instance(world).myPlayerData; }

  World world;
  HeadlessDriver driver{world, 0.01};
  NetLoop loop;
  // Declared last because it is built from the loop and the world above.
  std::shared_ptr<NetBackend> backend;
};

TEST(DataRace, AThousandConcurrentIncrementsOfAServerKeptCounterThroughTheWriteQueueChangeNothing) {
  // The process id keeps test runs that go on side by side out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("quorvana-datarace-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  {
    // The inner block ends the devices and then the server before the data folder is removed.
    testing::ServerProcess server(QUORVANA_SERVER_BINARY, folder / "data");
    const int port = server.waitForPort();
    ASSERT_GT(port, 0) << "quorvana-server did not start";

    constexpr int kDevices = 4, kEach = 250;
    std::vector<std::unique_ptr<Device>> devices;
    for (int d = 0; d < kDevices; ++d) {
      devices.push_back(std::make_unique<Device>(port));
      Device& device = *devices.back();
      std::optional<BackendResult> login;
      // The same custom id on each device leads to one account: the first login creates it, the
      // later ones find it. The queue is told the account in the callback, before any write is
      // made.
      device.backend->loginWithCustomId("shared-account", true, [&](BackendResult r, LoginResult l) {
        login = r;
        WorldScope scope(device.world);
        PlayerDataSync::of(device.world).setAccount(l.accountId);
      });
      ASSERT_TRUE(device.waitFor([&] { return login.has_value(); }));
      ASSERT_TRUE(login->ok) << login->error;
      WorldScope scope(device.world);
      device.mine() = MyPlayerData::fromUserData({{MyPlayerData::GamesPlayedKey, "0"}}, false);
    }
    // Every device plays its matches: each one counts one game more than the device knew of.
    for (auto& device : devices) {
      WorldScope scope(device->world);
      // No device is stepped in this loop, so its 250 writes are handed over without waiting for
      // an answer; four devices make 1000.
      for (int i = 0; i < kEach; ++i) {
        device->mine().UpdateUserData(
            {{MyPlayerData::GamesPlayedKey, std::to_string(device->mine().GetPlayedGamesCount() + 1)}});
      }
    }
    const auto allIdle = [&] {
      bool idle = true;
      for (auto& device : devices) {
        device->driver.step();
        WorldScope scope(device->world);
        // idle() stands first so that each device is asked, and the loop has no early exit, so
        // each one is stepped even when another is still busy.
        idle = PlayerDataSync::of(device->world).idle() && idle;
      }
      return idle;
    };
    // At least a minute of real time, at 1 ms a round, before the queues count as stuck.
    for (int i = 0; i < 60000 && !allIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(allIdle()) << "the write queues did not drain";

    std::optional<UserData> stored;
    Device& reader = *devices.front();
    // The value is read from the server, because a device's own record says nothing about what was
    // stored.
    reader.backend->getUserData(reader.backend->loggedInAccount(), [&](BackendResult, std::optional<UserData> data) { stored = data; });
    ASSERT_TRUE(reader.waitFor([&] { return stored.has_value(); }));
    EXPECT_EQ(stored->at(MyPlayerData::GamesPlayedKey), "0") << "only the server books the games a player played";
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace quorvana
