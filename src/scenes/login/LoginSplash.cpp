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
#include "scenes/shared/SharedPictures.h"
#include "state/GameManager.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

GameObject& node(World& world, GameObject* parent, const std::string& name, bool active = true) {
  GameObject& object = world.createObject(name, parent);
  object.SetActive(active);
  return object;
}

GameObject& textNode(World& world, GameObject* parent, const std::string& name, const std::string& text = {}, bool active = true) {
  GameObject& object = node(world, parent, name, active);
  object.AddComponent<Text>().text = text;
  return object;
}

// A button that calls `fn` on the device's online manager.
GameObject& managerButton(World& world, GameObject* parent, const std::string& name, std::function<void(OnlineManager&)> fn) {
  GameObject& object = node(world, parent, name);
  World* home = &world;
  object.AddComponent<Button>().addListener([home, fn] {
    if (OnlineManager* online = findOnlineManager(*home)) fn(*online);
  });
  return object;
}

}  // namespace

LoginSplashObjects buildLoginSplash(World& world) {
  LoginSplashObjects out;
  ensureSharedPictures(world);
  GameManager& gm = GameManager::Instance(world);

  GameObject& canvas = node(world, nullptr, "Canvas");
  GameObject& splash = node(world, &canvas, "SplashCanvas", false);
  textNode(world, &splash, "Loading", "Loading...");
  GameObject& login = node(world, &canvas, "LoginCanvas", false);
  out.splashCanvas = splash.handle();
  out.loginCanvas = login.handle();
  out.guestButton = managerButton(world, &login, "GuestButton", [](OnlineManager& m) { m.Login(); }).handle();

  GameObject& form = node(world, &login, "LoginForm");
  out.loginForm = form.handle();
  out.loginEmail = textNode(world, &form, "LoginEmail").handle();
  out.loginPassword = textNode(world, &form, "LoginPassword").handle();
  out.loginButton = managerButton(world, &form, "LoginButton", [](OnlineManager& m) { m.LoginWithEmailForm(); }).handle();
  out.loginInvalid = textNode(world, &form, "LoginInvalid", "Wrong e-mail or password", false).handle();

  GameObject& registration = node(world, &login, "RegisterForm");
  out.registerForm = registration.handle();
  out.registerEmail = textNode(world, &registration, "RegisterEmail").handle();
  out.registerPassword = textNode(world, &registration, "RegisterPassword").handle();
  out.registerNickname = textNode(world, &registration, "RegisterNickname").handle();
  out.registerButton =
      managerButton(world, &registration, "RegisterButton", [](OnlineManager& m) { m.RegisterNewAccountWithID(); }).handle();
  out.registerInvalid = textNode(world, &registration, "RegisterInvalid", {}, false).handle();

  GameObject& reset = node(world, &login, "ResetPasswordDialog");
  out.resetEmail = textNode(world, &reset, "ResetEmail").handle();
  out.resetButton = managerButton(world, &reset, "ResetButton", [](OnlineManager& m) { m.resetPassword(); }).handle();
  out.resetInformation = textNode(world, &reset, "ResetInformation", {}, false).handle();

  GameObject& start = node(world, nullptr, "StartScript");
  auto& script = start.AddComponent<StartScriptController>();
  script.splashCanvas = splash.handle();
  script.LoginCanvas = login.handle();

  // Long-lived objects: made once, kept across scene loads until the account is switched.
  OnlineManager* online = findOnlineManager(world);
  if (!online) {
    GameObject& holder = node(world, nullptr, OnlineManager::kObjectName);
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
    GameObject& holder = node(world, nullptr, "ConnectionLost");
    auto& controller = holder.AddComponent<ConnectionLostController>();
    GameObject& window = node(world, &holder, "ConnectionLostWindow", false);
    textNode(world, &window, "Message", "Connection lost");
    World* home = &world;
    node(world, &window, "CloseButton").AddComponent<Button>().addListener([home] {
      if (auto* c = dynamic_cast<ConnectionLostController*>(GameManager::Instance(*home).connectionLost.get())) c->closeApp();
    });
    controller.window = window.handle();
    out.connectionLost = holder.handle();
  }

  if (!gm.reconnectingWindow) {
    GameObject& holder = node(world, nullptr, "ReconnectWindow");
    auto& controller = holder.AddComponent<ReconnectWindowController>();
    GameObject& window = node(world, &holder, "ReconnectingWindow", false);
    textNode(world, &window, "Message", "Reconnecting...");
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
