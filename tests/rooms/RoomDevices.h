#pragma once
// The two room services the game can run on, behind one shape for the shared suite: a device
// is a world with a room client (RoomService + RoomConnection) connected to the master, and a
// trace of what it was told. NetRooms connects to a real quorvana-server of this test binary
// with guest accounts from its backend; HubRooms to an in-process room hub of the test's own.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/net/LiveServer.h"
#include "platform/net/NetLoop.h"
#include "platform/net/NetRoomClient.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"
#include "rooms/RoomTrace.h"

namespace quorvana::testing {

struct RoomDevice {
  explicit RoomDevice(std::string n) : name(std::move(n)) {}
  virtual ~RoomDevice() = default;
  virtual RoomService& service() = 0;
  virtual RoomConnection& connection() = 0;

  World world;
  HeadlessDriver driver{world, 0.01};
  std::string name;  // the device's name in rooms
  // Made by the implementation once its client exists, dropped before the client goes.
  std::unique_ptr<RoomTrace> trace;
};

// Every device of one test runs on its own app version, so rooms of earlier tests (whose
// members may still be on their way out) never show in a later test's lobby or random join.
inline std::string suiteAppVersion() {
  static int counter = 0;
  return "1.4-suite" + std::to_string(++counter);
}

class NetRooms {
 public:
  static constexpr const char* kName = "Network";
  static constexpr bool kRealTime = true;  // the server answers in wall-clock time

  bool ready(std::string& why) {
    if (LiveServer::get().port() > 0) return true;
    why = "quorvana-server did not start";
    return false;
  }

  // A device logged in as the guest `who`, connected and at the master; null when it fails.
  std::unique_ptr<RoomDevice> connect(const std::string& who, const std::string& appVersion) {
    const LiveServer::Account& account = accountOf(who);
    if (!account.ok()) return nullptr;
    auto device = std::make_unique<Device>(LiveServer::get().url(), account.accountId);
    if (!device->client.connect({appVersion, account.accountId, account.accountId, account.roomsToken})) return nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!device->trace->has("master") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      device->driver.step();
    }
    if (!device->trace->has("master")) return nullptr;
    device->trace->clear();
    return device;
  }

  // Sleeps a little between frames so the server's answers can arrive.
  void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

 private:
  struct Device : RoomDevice {
    Device(const std::string& serverUrl, const std::string& account)
        : RoomDevice(account), client(loop, world, webSocketUrl(serverUrl, "/rooms")) {
      trace = std::make_unique<RoomTrace>(client, client);
    }
    ~Device() override { trace.reset(); }
    RoomService& service() override { return client; }
    RoomConnection& connection() override { return client; }
    NetLoop loop;
    NetRoomClient client;
  };

  static const LiveServer::Account& accountOf(const std::string& who) {
    static std::map<std::string, LiveServer::Account> accounts;
    auto it = accounts.find(who);
    if (it == accounts.end()) it = accounts.emplace(who, LiveServer::get().guest("room-suite-" + who)).first;
    return it->second;
  }
};

class HubRooms {
 public:
  static constexpr const char* kName = "Hub";
  static constexpr bool kRealTime = false;  // everything is due at the next frame

  bool ready(std::string&) { return true; }

  std::unique_ptr<RoomDevice> connect(const std::string& who, const std::string& appVersion) {
    auto device = std::make_unique<Device>(hub_, who);
    if (!device->client->connect({appVersion, who, who, "in-process"})) return nullptr;
    device->driver.step();
    if (!device->trace->has("master")) return nullptr;
    device->trace->clear();
    return device;
  }

  void pause() {}

 private:
  struct Device : RoomDevice {
    Device(LocalRoomHub& hub, const std::string& who) : RoomDevice(who), client(hub.client(world)) {
      trace = std::make_unique<RoomTrace>(*client, *client);
    }
    ~Device() override { trace.reset(); }
    RoomService& service() override { return *client; }
    RoomConnection& connection() override { return *client; }
    std::shared_ptr<LocalRoomClient> client;
  };

  LocalRoomHub hub_;
};

}  // namespace quorvana::testing
