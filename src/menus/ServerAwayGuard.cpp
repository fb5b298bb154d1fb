#include "menus/ServerAwayGuard.h"

#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"

namespace quorvana {

bool ServerAwayGuard::serverAway(World& world) {
  // A device without an online manager (a tool, a test of one screen) has nothing to wait for.
  const OnlineManager* online = findOnlineManager(world);
  // No account (the player came in offline) or a server gone since the login.
  return online && (online->accountId.empty() || online->serverAway());
}

std::int64_t ServerAwayGuard::idleUpdates(double, std::int64_t limit) const {
  const bool away = serverAway(world());
  const GameObject* line = reason.get();
  return !line || line->activeSelf() == away ? limit : 0;
}

void ServerAwayGuard::Update() {
  const bool away = serverAway(world());
  for (auto& button : needServer)
    if (Button* b = button.get()) b->interactable = !away;
  if (GameObject* line = reason.get(); line && line->activeSelf() != away) line->SetActive(away);
  // The wallet id arrives with a wallet login or registration; a guest has none.
  const bool wallet = !away && prefs(world()).GetInt("playeriddb", 0) != 0;
  for (auto& handle : needWallet)
    if (GameObject* object = handle.get(); object && object->activeSelf() != wallet) object->SetActive(wallet);
}

}  // namespace quorvana
