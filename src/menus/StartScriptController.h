#pragma once
// The start-up screen of "LoginSplash": with a stored login type it shows the splash and, once
// the automatic login has loaded the record and reached the lobby, enters "MenuScene";
// otherwise it shows the login screens.
#include "online/OnlineScreens.h"
#include "platform/core/Component.h"

namespace quorvana {

class StartScriptController : public Component, public LoginScreenView {
 public:
  static constexpr double kSplashSeconds = 5.0;

  ObjectHandle splashCanvas, LoginCanvas, menuCanvas;

  void Start() override;
  // Shows `menuCanvas` (the name is historical: it hides nothing).
  void HideAllElements();
  // The login screens instead of the splash (also when the automatic login was refused).
  void showLoginScreen() override;
  // The splash/loading canvas instead of the login screens.
  void showSplash() override;
  bool loginScreenShown() const;

 private:
  Routine waitForMenu();
  std::uint64_t waiting_ = 0;
};

}  // namespace quorvana
