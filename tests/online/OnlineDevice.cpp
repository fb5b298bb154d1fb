#include "online/OnlineDevice.h"

#include "menus/StartScriptController.h"
#include "online/OnlineManager.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"
#include "scenes/game/GameScene.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"

namespace quorvana::testing {

void registerOnlineScenes() {
  registerLoginSplash();
  registerMenuScene();
  registerGameScene();
}

OnlineDevice::OnlineDevice(const std::string& name, std::shared_ptr<FakeAccounts> accounts, Profile p, std::uint64_t seed,
                           LocalRoomHub* hub)
    : profile(std::move(p)) {
  WorldSettings settings;
  settings.name = name;
  settings.seed = seed;
  world = std::make_unique<World>(settings);
  backend = std::make_shared<FakeBackend>(*world, std::move(accounts));
  DeviceServices& s = services(*world);
  s.prefs = profile.prefs;
  s.credentials = profile.sealed ? profile.sealed : std::shared_ptr<CredentialStore>(profile.credentials);
  s.backend = backend;
  if (hub) s.rooms = rooms = hub->client(*world);
  registerOnlineScenes();
}

OnlineDevice::~OnlineDevice() {
  if (world) {
    // The room client first, while every world still exists: a disconnect tells the others.
    if (rooms) rooms->disconnect();
    services(*world).rooms.reset();
    rooms.reset();
    world.reset();
  }
}

void OnlineDevice::start() { world->loadSceneNow("LoginSplash"); }

OnlineManager* OnlineDevice::online() const { return findOnlineManager(*world); }

StartScriptController* OnlineDevice::startScreen() const { return world->findComponent<StartScriptController>(); }

}  // namespace quorvana::testing
