#pragma once
// The holder of the dialogs every scene shares (the connection windows are its kind): the first
// one of a device becomes its `instance` and is kept across scene loads; a later one, built by
// a scene loaded again, removes its own object.
#include "platform/core/Component.h"

namespace quorvana {

class DialogGUIController : public Cloneable<DialogGUIController> {
 public:
  void Awake() override;
  void OnDestroy() override;
  // The device's holder, or nullptr.
  static DialogGUIController* instance(World& world);
};

}  // namespace quorvana
