#include "menus/ConnectionLostController.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void ConnectionLostController::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).connectionLost = Ref<Component>(this);
  // The device has no reachability report: a lost network shows up as failed requests.
}

void ConnectionLostController::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  if (gm.connectionLost.get() == this) gm.connectionLost.reset();
}

void ConnectionLostController::showDialog() {
  if (GameObject* shown = window.get()) shown->SetActive(true);
}

bool ConnectionLostController::dialogShown() const {
  GameObject* shown = window.get();
  return shown && shown->activeSelf();
}

void ConnectionLostController::closeApp() {
  log().write("Quit");
  quitRequested = true;
}

void ConnectionLostController::destroy() {
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

}  // namespace quorvana
