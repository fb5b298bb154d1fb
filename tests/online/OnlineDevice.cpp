#include "online/OnlineDevice.h"

#include "menus/StartScriptController.h"
#include "app/device/GameDevice.h"
#include "online/OnlineManager.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/services/local/LocalRoomHub.h"

namespace quorvana::testing {

OnlineDevice::OnlineDevice(const std::string& name, std::shared_ptr<FakeAccounts> accounts, Profile p, std::uint64_t seed,
                           LocalRoomHub* hub)
    : profile(std::move(p)) {
  DeviceConfig config;
  config.name = name;
  config.seed = seed;
  config.standIns = [this, accounts = std::move(accounts), hub](World& w) {
    backend = std::make_shared<FakeBackend>(w, accounts);
    DeviceServices& s = services(w);
    // Pointers are shared, so a second device built from a copy of the same Profile reads what the
    // first one stored.
    s.prefs = profile.prefs;
    s.credentials = profile.sealed ? profile.sealed : std::shared_ptr<CredentialStore>(profile.credentials);
    s.backend = backend;
    if (hub) s.rooms = rooms = hub->client(w);
  };
  device = std::make_unique<GameDevice>(std::move(config));
  world = &device->world();
}

OnlineDevice::~OnlineDevice() {
  if (world) {
    // The room client first, while every world still exists: a disconnect tells the others.
    if (rooms) rooms->disconnect();
    // Two handles hold the client, the world's and this one; both go before the world does.
    services(*world).rooms.reset();
    rooms.reset();
    world = nullptr;
    device.reset();
  }
}

void OnlineDevice::start() { world->loadSceneNow("LoginSplash"); }

OnlineManager* OnlineDevice::online() const { return findOnlineManager(*world); }

StartScriptController* OnlineDevice::startScreen() const { return world->findComponent<StartScriptController>(); }

}  // namespace quorvana::testing
