/*
 * Keeps its object alive across scene loads and hands its window to the GameManager; destruction
 * is requested only if none is under way.
 */
#include "menus/ReconnectWindowController.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void ReconnectWindowController::Start() {
  world().dontDestroyOnLoad(gameObject());
  GameManager::Instance(world()).reconnectingWindow = window;
}

void ReconnectWindowController::destroy() {
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

}  // namespace quorvana
