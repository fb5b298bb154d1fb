/*
 * Keeps the picture holder across scene loads, finds it by object name even when inactive, and
 * destroys it on request.
 */
#include "state/StaticGameVariablesController.h"

#include "platform/core/World.h"

namespace quorvana {

void StaticGameVariablesController::Awake() { world().dontDestroyOnLoad(gameObject()); }

void StaticGameVariablesController::destroy() {
  // Skips an object already on its way out.
  if (!isBeingDestroyed()) world().destroy(gameObject());
}

StaticGameVariablesController* StaticGameVariablesController::find(World& world) {
  GameObject* object = world.findEvenInactive(kObjectName);
  return object ? object->GetComponent<StaticGameVariablesController>() : nullptr;
}

}  // namespace quorvana
