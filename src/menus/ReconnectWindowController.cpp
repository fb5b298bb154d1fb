/*
 * Shows or hides the reconnecting window to match the connection state. Start keeps the object
 * across scene loads and registers the window with GameManager; after that wanted decides, and
 * both Update and idleUpdates compare its answer with the window's active state.
 */
#include "menus/ReconnectWindowController.h"

#include "menus/ConnectionLostController.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void ReconnectWindowController::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).reconnectingWindow = window;
}

bool ReconnectWindowController::wanted() const {
  const OnlineManager* online = findOnlineManager(world());
  const ConnectionLostController* lost = findConnectionLost(world());
  return online && online->serverAway() && !(lost && lost->dialogShown());
}

// Returns 0 as soon as the window's state differs from the wanted one, so Update is not put off;
// otherwise the whole limit may be skipped.
std::int64_t ReconnectWindowController::idleUpdates(double, std::int64_t limit) const {
  const GameObject* shown = window.get();
  return !shown || shown->activeSelf() == wanted() ? limit : 0;
}

void ReconnectWindowController::Update() {
  GameObject* shown = window.get();
  if (!shown) return;
  const bool away = wanted();
  // Acting on changes only means the window is brought to the front once per showing, not on each
  // update.
  if (shown->activeSelf() == away) return;
  shown->SetActive(away);
  if (away) drawOnTop(gameObject());
}

void ReconnectWindowController::destroy() {
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

}  // namespace quorvana
