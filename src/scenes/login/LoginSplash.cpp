#include "scenes/login/LoginSplash.h"

#include <functional>
#include <string>

#include "menus/ConnectionLostController.h"
#include "menus/ReconnectWindowController.h"
#include "menus/StartScriptController.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/shared/SharedPictures.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// A button that calls `fn` on the device's online manager.
GameObject& managerButton(World& world, GameObject* parent, const std::string& name, std::function<void(OnlineManager&)> fn) {
  return controllerButton<OnlineManager>(world, parent, name, &findOnlineManager, std::move(fn));
}

}  // namespace

LoginSplashObjects buildLoginSplash(World& world) {
  LoginSplashObjects out;
  ensureSharedPictures(world);
  GameManager& gm = GameManager::Instance(world);

  GameObject& canvas = sceneNode(world, nullptr, "Canvas");
  GameObject& splash = sceneNode(world, &canvas, "SplashCanvas", false);
  sceneText(world, &splash, "Loading", "Loading...");
  GameObject& login = sceneNode(world, &canvas, "LoginCanvas", false);
  out.splashCanvas = splash.handle();
  out.loginCanvas = login.handle();
  out.guestButton = managerButton(world, &login, "GuestButton", [](OnlineManager& m) { m.Login(); }).handle();

  GameObject& form = sceneNode(world, &login, "LoginForm");
  out.loginForm = form.handle();
  out.loginEmail = sceneText(world, &form, "LoginEmail").handle();
  out.loginPassword = sceneText(world, &form, "LoginPassword").handle();
  out.loginButton = managerButton(world, &form, "LoginButton", [](OnlineManager& m) { m.LoginWithEmailForm(); }).handle();
  out.loginInvalid = sceneText(world, &form, "LoginInvalid", "Wrong e-mail or password", false).handle();

  GameObject& registration = sceneNode(world, &login, "RegisterForm");
  out.registerForm = registration.handle();
  out.registerEmail = sceneText(world, &registration, "RegisterEmail").handle();
  out.registerPassword = sceneText(world, &registration, "RegisterPassword").handle();
  out.registerNickname = sceneText(world, &registration, "RegisterNickname").handle();
  out.registerButton =
      managerButton(world, &registration, "RegisterButton", [](OnlineManager& m) { m.RegisterNewAccountWithID(); }).handle();
  out.registerInvalid = sceneText(world, &registration, "RegisterInvalid", {}, false).handle();

  GameObject& reset = sceneNode(world, &login, "ResetPasswordDialog");
  out.resetEmail = sceneText(world, &reset, "ResetEmail").handle();
  out.resetButton = managerButton(world, &reset, "ResetButton", [](OnlineManager& m) { m.resetPassword(); }).handle();
  out.resetInformation = sceneText(world, &reset, "ResetInformation", {}, false).handle();

  GameObject& start = sceneNode(world, nullptr, "StartScript");
  auto& script = start.AddComponent<StartScriptController>();
  script.splashCanvas = splash.handle();
  script.LoginCanvas = login.handle();

  // Long-lived objects: made once, kept across scene loads until the account is switched.
  OnlineManager* online = findOnlineManager(world);
  if (!online) {
    GameObject& holder = sceneNode(world, nullptr, OnlineManager::kObjectName);
    online = &holder.AddComponent<OnlineManager>();
  }
  out.onlineManager = online->gameObject().handle();
  online->loginEmail = out.loginEmail;
  online->loginPassword = out.loginPassword;
  online->loginInvalidEmailorPassword = out.loginInvalid;
  online->loginCanvas = out.loginForm;
  online->regiterEmail = out.registerEmail;
  online->registerPassword = out.registerPassword;
  online->registerNickname = out.registerNickname;
  online->registerInvalidInput = out.registerInvalid;
  online->registerCanvas = out.registerForm;
  online->resetPasswordEmail = out.resetEmail;
  online->resetPasswordInformationText = out.resetInformation;

  if (auto* lost = dynamic_cast<ConnectionLostController*>(gm.connectionLost.get()); lost && !lost->isBeingDestroyed()) {
    out.connectionLost = lost->gameObject().handle();
  } else {
    GameObject& holder = sceneNode(world, nullptr, "ConnectionLost");
    auto& controller = holder.AddComponent<ConnectionLostController>();
    GameObject& window = sceneNode(world, &holder, "ConnectionLostWindow", false);
    sceneText(world, &window, "Message", "Connection lost");
    World* home = &world;
    sceneNode(world, &window, "CloseButton").AddComponent<Button>().addListener([home] {
      if (auto* c = dynamic_cast<ConnectionLostController*>(GameManager::Instance(*home).connectionLost.get())) c->closeApp();
    });
    controller.window = window.handle();
    out.connectionLost = holder.handle();
  }

  if (!gm.reconnectingWindow) {
    GameObject& holder = sceneNode(world, nullptr, "ReconnectWindow");
    auto& controller = holder.AddComponent<ReconnectWindowController>();
    GameObject& window = sceneNode(world, &holder, "ReconnectingWindow", false);
    sceneText(world, &window, "Message", "Reconnecting...");
    controller.window = window.handle();
    out.reconnectWindow = holder.handle();
  } else {
    out.reconnectWindow = gm.reconnectingWindow->parent() ? gm.reconnectingWindow->parent()->handle() : gm.reconnectingWindow;
  }
  return out;
}

void registerLoginSplash() {
  World::registerScene(kLoginSceneName, [](World& world) { buildLoginSplash(world); });
}

}  // namespace quorvana
