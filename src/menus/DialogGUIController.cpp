/*
 * Keeps one dialog holder per World: Awake claims the shared slot, or destroys its own object if
 * another live holder has it, and OnDestroy gives the slot back.
 */
#include "menus/DialogGUIController.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {
namespace {

struct DialogHolder {
  Ref<DialogGUIController> first;
};

}  // namespace

DialogGUIController* DialogGUIController::instance(World& world) { return world.single<DialogHolder>().first.get(); }

void DialogGUIController::Awake() {
  DialogHolder& holder = world().single<DialogHolder>();
  if (DialogGUIController* live = holder.first.get(); live && live != this) {
    world().destroy(gameObject());
    return;
  }
  holder.first = Ref<DialogGUIController>(this);
  world().dontDestroyOnLoad(gameObject());
}

// The comparison keeps a duplicate's removal from clearing the slot of the holder that stays.
void DialogGUIController::OnDestroy() {
  DialogHolder& holder = world().single<DialogHolder>();
  if (holder.first.get() == this) holder.first = Ref<DialogGUIController>();
}

}  // namespace quorvana
