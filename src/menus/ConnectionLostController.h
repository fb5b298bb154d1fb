#pragma once
// The connection window, kept across scene loads (the registry's `connectionLost`). It says what
// happened with the server and what the player can do: wait while the game logs in again, go
// to the menu (without what needs the server until it answers), or play offline against the
// computer; after a refused login it offers to close the application.
#include "online/OnlineScreens.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class ConnectionLostController : public Component, public ConnectionLostView {
 public:
  ObjectHandle window;
  Ref<Text> title;
  Ref<Text> detail;
  ObjectHandle waitButton, menuButton, offlineButton, closeButton;
  // Set by closeApp(); the program's loop ends when it sees it.
  bool quitRequested = false;

  void Start() override;
  void OnDestroy() override;
  void showDialog() override;
  void showProblem(ConnectionProblem problem) override;
  void serverBack() override;
  bool dialogShown() const;
  ConnectionProblem problem() const { return problem_; }
  void closeApp();
  // Removes the controller's object at once.
  void destroy() override;

  // The window's buttons.
  void waitForServer();
  void backToMenu();
  void playOffline();
  // True once after playOffline() opened the menu: the menu opens its offline tables.
  bool takeOfflineTablesRequest();

 private:
  ConnectionProblem problem_ = ConnectionProblem::LoginError;
  bool offlineTables_ = false;
  bool answered_ = false;  // the player chose what to do while the server is away
};

// Draws a root kept across scenes over the scene's objects (from the next frame on).
void drawOnTop(GameObject& root);

// The device's connection-lost window, or nullptr.
ConnectionLostController* findConnectionLost(World& world);

}  // namespace quorvana
