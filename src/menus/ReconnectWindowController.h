#pragma once
// The window that shows while the connection is being restored (the registry's
// `reconnectingWindow`), kept across scene loads.
#include "platform/core/Component.h"

namespace quorvana {

class ReconnectWindowController : public Component {
 public:
  ObjectHandle window;

  void Start() override;
  // Shown while the server is away and the connection window is not (the player chose to wait).
  void Update() override;
  std::int64_t idleUpdates(double, std::int64_t limit) const override;
  // Removes the controller's object at once.
  void destroy();

 private:
  bool wanted() const;
};

}  // namespace quorvana
