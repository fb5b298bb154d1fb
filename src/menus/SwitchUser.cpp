/*
 * Tears down one user's session step by step and ends at the login scene. Services and surviving
 * objects go first, then the stored account and the registry, so the new scene starts from the
 * cleared state.
 */
#include "menus/SwitchUser.h"

#include "menus/ConnectionLostController.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomConnection.h"
#include "state/GameManager.h"

namespace quorvana {

void switchUserFromMenu(World& world) {
  GameManager& gm = GameManager::Instance(world);
  if (OnlineManager* online = findOnlineManager(world)) {
    online->disconnectChat();
    online->destroy();
  }
  // The search includes inactive objects, and one already marked for destruction is left alone.
  if (GameObject* social = world.findEvenInactive("FacebookManager"); social && !social->pendingDestroy()) world.destroy(*social);
  if (auto* lost = findConnectionLost(world)) lost->destroy();
  gm.avatarMy = Picture{};
  if (auto* room = dynamic_cast<RoomConnection*>(services(world).rooms.get());
      room && room->connectionState() != RoomConnectionState::Disconnected)
    room->disconnect();
  // This has to come before the scene loads: the start-up screen takes a remaining login type as a
  // reason to wait for the menu.
  forgetAccountOnDevice(world);
  gm.resetAllData();
  gm.logged = false;
  // Local notifications are cleared here once the device has a scheduler for them.
  world.loadScene("LoginSplash");
}

}  // namespace quorvana
