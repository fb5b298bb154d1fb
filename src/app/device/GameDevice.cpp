#include "app/device/GameDevice.h"

#include <cstdlib>
#include <fstream>
#include <random>

#include "app/device/OfflineTable.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetLoop.h"
#include "platform/net/NetRoomClient.h"
#include "platform/net/NetSocialNetwork.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/FilePrefs.h"
#include "platform/services/SodiumCredentialStore.h"
#include "platform/services/StoreStandIns.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/store/StoreScreens.h"
#include "state/GameManager.h"
#include "wallet/WalletEndpoints.h"

namespace quorvana {
namespace {

// Joins two draws of std::random_device into one 64-bit seed, one shifted to the high half,
// because a single draw is only an unsigned int.
std::uint64_t systemSeed() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) | source();
}

}  // namespace

std::filesystem::path defaultDataFolder() {
  // A relative XDG_DATA_HOME is passed over, as is an empty HOME; with neither usable, the folder
  // lands in the system's temporary directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "quorvana";
  if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local/share/quorvana";
  return std::filesystem::temp_directory_path() / "quorvana";
}

GameDevice::GameDevice(DeviceConfig config) : config_(std::move(config)) {
  std::error_code ec;
  if (!config_.profile.empty()) std::filesystem::create_directories(config_.profile, ec);
  WorldSettings settings;
  settings.name = config_.name;
  settings.seed = config_.seed != 0 ? config_.seed : systemSeed();
  settings.profileDir = config_.profile.string();
  world_ = std::make_unique<World>(settings);
  World& world = *world_;
  if (config_.logSink) {
    world.log().setSink(config_.logSink);
  } else if (!config_.profile.empty()) {
    // The stream sits in a shared_ptr because an std::ofstream can't be copied, while a callable
    // kept in a std::function must be; the captured pointer also keeps the file open for as long
    // as the sink exists.
    auto file = std::make_shared<std::ofstream>(config_.profile / (config_.name + ".log"), std::ios::app);
    World* home = world_.get();
    world.log().setSink([file, home](std::string_view line) {
      *file << std::fixed << home->time() << " " << line << "\n" << std::flush;
    });
  }
  world.log().setMaxLines(config_.logLines);

  DeviceServices& s = services(world);
  auto log = [&world](std::string line) { world.log().write(std::move(line)); };
  if (config_.standIns) {
    config_.standIns(world);
  } else {
    if (!config_.profile.empty()) {
      s.prefs = std::make_shared<FilePrefs>(config_.profile / FilePrefs::kFileName, log);
      s.credentials = std::make_shared<SodiumCredentialStore>(config_.profile, log);
    }
    s.notifications = std::make_shared<FileNotifications>(
        config_.profile.empty() ? std::filesystem::path{} : config_.profile / FileNotifications::kFileName, log);
  }
  if (!config_.standIns && !config_.server.empty()) {
    loop_ = std::make_unique<NetLoop>();
    s.backend = std::make_shared<NetBackend>(*loop_, world, config_.server);
    std::vector<std::string> roomUrls;
    for (const auto& node : config_.rooms) roomUrls.push_back(webSocketUrl(node, "/rooms"));
    // The first room server is passed apart from its fallbacks: rooms {A, B, C} give A here and
    // leave {B, C} in the list. With no rooms named, the main server's /rooms is used and the list
    // stays empty.
    const std::string firstRooms = roomUrls.empty() ? webSocketUrl(config_.server, "/rooms") : roomUrls.front();
    if (!roomUrls.empty()) roomUrls.erase(roomUrls.begin());
    s.rooms = std::make_shared<NetRoomClient>(*loop_, world, firstRooms, std::move(roomUrls));
    GameManager::Instance(world).chatClient = std::make_shared<NetChatClient>(*loop_, world, webSocketUrl(config_.server, "/chat"));
    s.http = std::make_shared<CurlHttpClient>(world);  // the wallet's web calls
    s.social = std::make_shared<NetSocialNetwork>(*loop_, world, config_.server, s.credentials);
  }
  // The purchase service redeems its receipts at the server: made once the backend is there.
  if (!config_.standIns) installStoreStandIns(world, config_.profile);
  if (!config_.wallet.empty()) setWalletBaseUrl(world, config_.wallet);
  addDeviceScenes(world, config_.match);
}

GameDevice::~GameDevice() {
  if (!world_) return;
  World& world = *world_;
  // Closed during an offline match: the device's own room client is parked by the offline
  // table; it must go with the other network clients, before the I/O thread.
  endOfflineMatch(world);
  DeviceServices& s = services(world);
  s.rooms.reset();
  s.backend.reset();
  s.http.reset();
  s.social.reset();
  GameManager::Instance(world).chatClient.reset();
  // The chat client is shared, so dropping GameManager's pointer alone would leave it alive past
  // the loop it was built on if OnlineManager holds it too.
  if (OnlineManager* online = findOnlineManager(world)) online->chatClient.reset();
  // Explicit, because members die in reverse order of declaration: left to itself, world_ would go
  // before loop_.
  loop_.reset();
  world_.reset();
}

void GameDevice::start() { world_->loadSceneNow(kLoginSceneName); }

}  // namespace quorvana
