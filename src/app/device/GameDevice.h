#pragma once
// The one place that builds a device of the game: its World, preferences and credential store
// in the profile folder, the backend, room and chat clients on one I/O thread, and the scenes
// (login, menu, match, offline table). The window, `quorvana bot` and the tests all start a
// device through here, so none of them wires services by hand.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include "scenes/game/GameScene.h"

namespace quorvana {

class World;
class NetLoop;

struct DeviceConfig {
  std::string name = "device";    // shown in the device's log lines
  std::uint64_t seed = 0;         // 0: drawn from the system's random source
  std::filesystem::path profile;  // preferences, credentials and the log; created when missing
  // The services' address ("http://host:port"); empty: no network services at all (only
  // offline play works).
  std::string server;
  // Room servers sharing one lobby to connect to, first first and the next after one fails
  // ("http://host:port" each); empty: the one at `server`.
  std::vector<std::string> rooms;
  // The wallet service's base URL; empty: the deployment setting (QUORVANA_WALLET_URL).
  std::string wallet;
  // Stand-in services (tests): when set, called to fill the device's services instead of
  // making the preferences file, credential store and network clients.
  std::function<void(World& world)> standIns;
  // Where the device's log lines go besides its in-memory log; empty: PROFILE/NAME.log.
  std::function<void(std::string_view line)> logSink;
  std::size_t logLines = 2000;  // the in-memory log's length; 0: every line kept
  GameSceneOptions match;
};

class GameDevice {
 public:
  explicit GameDevice(DeviceConfig config);
  // The network clients go first, then the I/O thread (whose last replies still find the
  // world's mailbox), then the world.
  ~GameDevice();
  GameDevice(const GameDevice&) = delete;
  GameDevice& operator=(const GameDevice&) = delete;

  World& world() { return *world_; }
  const DeviceConfig& config() const { return config_; }
  // Loads the start-up scene ("LoginSplash") now.
  void start();

 private:
  DeviceConfig config_;
  std::unique_ptr<NetLoop> loop_;
  std::unique_ptr<World> world_;
};

// Gives `world` its own builders of every scene a device loads (login, menu, match with the
// offline table).
void addDeviceScenes(World& world, const GameSceneOptions& match = {});

// The game's own data folder: $XDG_DATA_HOME/quorvana, else ~/.local/share/quorvana.
std::filesystem::path defaultDataFolder();

}  // namespace quorvana
