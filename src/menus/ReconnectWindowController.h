#pragma once
// The window that shows while the connection is being restored (the registry's
// `reconnectingWindow`), kept across scene loads.
#include "platform/core/Component.h"

namespace quorvana {

class ReconnectWindowController : public Component {
 public:
  ObjectHandle window;

  void Start() override;
  // Removes the controller's object at once.
  void destroy();
};

}  // namespace quorvana
