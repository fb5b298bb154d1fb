// The game in a browser: one device built as the desktop's is (the same scenes, online
// manager and network clients), with the browser's services under it: preferences in the
// profile folder the page keeps in IndexedDB, secrets in the page's encrypted vault, fetch and
// WebSocket to the server that served the page, and the browser driver drawing on its canvas.
// The page (web/shell/play.js) mounts the profile and opens the vault before main runs.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "app/device/GameDevice.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/net/NetBackend.h"
#include "platform/net/NetChatClient.h"
#include "platform/net/NetLoop.h"
#include "platform/net/NetRoomClient.h"
#include "platform/net/NetSocialNetwork.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/StoreStandIns.h"
#include "platform/web/WebCredentialStore.h"
#include "platform/web/WebDriver.h"
#include "platform/web/WebPrefs.h"
#include "platform/web/net/WebHttpClient.h"
#include "scenes/login/LoginSplash.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

constexpr const char* kProfile = "/profile";

struct WebDevice {
  NetLoop loop;
  std::unique_ptr<World> world;
};

std::uint64_t systemSeed() {
  std::random_device source;
  return (static_cast<std::uint64_t>(source()) << 32) | source();
}

// The page's settings: `server` is the origin that served it (empty: offline only); a speed
// of k runs the game k times faster than the wall clock (tests).
struct PageSettings {
  std::string server;
  double timeScale = 1.0;
};

PageSettings readPage(int argc, char** argv) {
  PageSettings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i], value = argv[i + 1];
    if (name == "--server") s.server = value;
    if (name == "--time-scale") {
      const double k = std::atof(value.c_str());
      if (k >= 0.1 && k <= 100.0) s.timeScale = k;
      else std::fprintf(stderr, "quorvana: speed %s ignored (0.1 to 100)\n", value.c_str());
    }
  }
  return s;
}

void buildServices(WebDevice& device, const std::string& server) {
  World& world = *device.world;
  DeviceServices& s = services(world);
  auto log = [&world](std::string line) { world.log().write(std::move(line)); };
  s.prefs = std::make_shared<WebPrefs>(std::filesystem::path(kProfile) / FilePrefs::kFileName, log);
  s.credentials = std::make_shared<WebCredentialStore>();
  s.notifications = std::make_shared<FileNotifications>(std::filesystem::path(kProfile) / FileNotifications::kFileName, log);
  if (!server.empty()) {
    s.backend = std::make_shared<NetBackend>(device.loop, world, server);
    s.rooms = std::make_shared<NetRoomClient>(device.loop, world, webSocketUrl(server, "/rooms"), std::vector<std::string>{});
    GameManager::Instance(world).chatClient = std::make_shared<NetChatClient>(device.loop, world, webSocketUrl(server, "/chat"));
    s.http = std::make_shared<WebHttpClient>(device.loop, world);
    s.social = std::make_shared<NetSocialNetwork>(device.loop, world, server, s.credentials);
  }
  installStoreStandIns(world, kProfile);
}

WebDevice device;  // lives as long as the page

}  // namespace
}  // namespace quorvana

int main(int argc, char** argv) {
  using namespace quorvana;
  const PageSettings page = readPage(argc, argv);
  WorldSettings settings;
  settings.name = "web";
  settings.seed = systemSeed();
  settings.profileDir = kProfile;
  WebDevice& device = quorvana::device;
  device.world = std::make_unique<World>(settings);
  World& world = *device.world;
  world.log().setSink([](std::string_view line) { std::printf("%.*s\n", static_cast<int>(line.size()), line.data()); });
  world.log().setMaxLines(2000);
  buildServices(device, page.server);
  addDeviceScenes(world);
  WebOptions options;
  options.timeScale = page.timeScale;
  options.start = [] { quorvana::device.world->loadSceneNow(kLoginSceneName); };
  runInBrowser(world, options);
  return 0;
}

// For tests and the browser's console: the account the page is logged in as ("" before a login).
extern "C" EMSCRIPTEN_KEEPALIVE const char* quorvana_web_account() {
  static std::string id;
  quorvana::OnlineManager* online = quorvana::device.world ? quorvana::findOnlineManager(*quorvana::device.world) : nullptr;
  id = online ? online->accountId : std::string();
  return id.c_str();
}
