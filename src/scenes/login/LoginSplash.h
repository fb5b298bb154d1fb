#pragma once
// The "LoginSplash" builder: the start-up screen, the login screens (guest, e-mail login and
// registration, password reset) and the long-lived objects made in the login scene: the
// online manager, the connection-lost and reconnect windows and the shared pictures. Headless
// objects for now; the window draws them once it has layouts for them.
#include "platform/core/Handle.h"

namespace quorvana {

class World;

inline constexpr const char* kLoginSceneName = "LoginSplash";

struct LoginSplashObjects {
  ObjectHandle splashCanvas, loginCanvas;
  ObjectHandle guestButton;
  ObjectHandle loginForm, loginEmail, loginPassword, loginButton, loginInvalid;
  ObjectHandle registerForm, registerEmail, registerPassword, registerNickname, registerButton, registerInvalid;
  ObjectHandle resetEmail, resetButton, resetInformation;
  ObjectHandle onlineManager, connectionLost, reconnectWindow;
};

// Builds the scene into `world`. Long-lived objects that still exist are kept and rewired to
// this scene's screens instead of made again.
LoginSplashObjects buildLoginSplash(World& world);

// Gives `world` its builder of "LoginSplash".
void registerLoginSplash(World& world);

}  // namespace quorvana
