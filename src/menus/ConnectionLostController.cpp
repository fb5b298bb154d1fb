/*
 * Keeps one window object alive across scene loads and makes it reachable through the registry.
 * Start() registers the component, findConnectionLost() hands it out, and OnDestroy() takes it
 * back. Closing the application only raises quitRequested.
 */
#include "menus/ConnectionLostController.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void ConnectionLostController::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).connectionLost = this;
  // The device has no reachability report: a lost network shows up as failed requests.
}

void ConnectionLostController::OnDestroy() {
  GameManager& gm = GameManager::Instance(world());
  // The cast yields the ConnectionLostView part of this object, the type to compare with; a
  // controller that registered later keeps its place.
  if (gm.connectionLost.get() == static_cast<ConnectionLostView*>(this)) gm.connectionLost.reset();
}

ConnectionLostController* findConnectionLost(World& world) {
  // Only a ConnectionLostController registers itself there.
  return static_cast<ConnectionLostController*>(GameManager::Instance(world).connectionLost.get());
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
