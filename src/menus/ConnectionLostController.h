#pragma once
// The connection-lost window, kept across scene loads (the registry's `connectionLost`): shown
// on login errors; its button closes the application.
#include "online/OnlineScreens.h"
#include "platform/core/Component.h"

namespace quorvana {

class ConnectionLostController : public Component, public ConnectionLostView {
 public:
  ObjectHandle window;
  // Set by closeApp(); the program's loop ends when it sees it.
  bool quitRequested = false;

  void Start() override;
  void OnDestroy() override;
  void showDialog() override;
  bool dialogShown() const;
  void closeApp();
  // Removes the controller's object at once.
  void destroy() override;
};

// The device's connection-lost window, or nullptr.
ConnectionLostController* findConnectionLost(World& world);

}  // namespace quorvana
