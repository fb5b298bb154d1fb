#include "app/device/GameDevice.h"
#include "app/device/OfflineTable.h"
#include "platform/core/World.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "scenes/replay/ReplayScene.h"
#include "scenes/store/StoreScreens.h"

// The scenes of a device, apart from its services, so the browser's device (which has no
// native network clients) builds the same scenes.
namespace quorvana {

void addDeviceScenes(World& world, const GameSceneOptions& match) {
  // Whichever scene a device starts with places the run's ad controller.
  world.addScene(kLoginSceneName, [](World& w) {
    buildLoginSplash(w);
    keepAdvertising(w);
  });
  // An offline match brings its own room; the menu gives the device's room service back.
  world.addScene(kMenuSceneName, [](World& w) {
    endOfflineMatch(w);
    buildMenuScene(w);
    keepAdvertising(w);
  });
  world.addScene(kGameSceneName, [match](World& w) {
    prepareOfflineMatch(w);
    const GameSceneObjects objects = buildGameScene(w, match);
    addMatchAds(w, objects.finishWindow);
  });
  registerReplayScene(world);
}

}  // namespace quorvana
