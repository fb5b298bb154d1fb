/*
 * Builds the login scene's objects and connects them to the controllers that outlive the scene.
 * The login screens are made anew on each build, while the online manager, the connection-lost
 * window and the reconnect window are looked for first and made when none is found. The manager's
 * fields are then filled in either case, so its handles follow the newest screens. The order
 * matters: the forms must exist before their handles are passed on. The returned struct carries
 * the handles of the main pieces to the caller.
 */
#include "scenes/login/LoginSplash.h"

#include <functional>
#include <string>

#include "menus/ConnectionLostController.h"
#include "menus/DialogGUIController.h"
#include "menus/InitMenuScript.h"
#include "menus/ReconnectWindowController.h"
#include "menus/StartScriptController.h"
#include "online/OnlineManager.h"
#include "scenes/login/SocialLoginScreens.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/login/WalletLoginForms.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/shared/SharedPictures.h"
#include "platform/core/AudioSource.h"
#include "state/GameManager.h"
#include "state/SharedComponents.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// A button that calls `fn` on the device's online manager.
GameObject& managerButton(World& world, GameObject* parent, const std::string& name, std::function<void(OnlineManager&)> fn) {
  // Passes the finder and not a manager, because the login buttons are built before the block
  // below that may have to create the manager.
  return controllerButton<OnlineManager>(world, parent, name, &findOnlineManager, std::move(fn));
}

}  // namespace

LoginSplashObjects buildLoginSplash(World& world) {
  LoginSplashObjects out;
  ensureSharedPictures(world);
  GameManager& gm = GameManager::Instance(world);

  GameObject& canvas = sceneNode(world, nullptr, "Canvas");
  look::fullScreen(canvas, look::kBackground);
  look::label(world, &canvas, "GameTitle", "QUORVANA", {0, 520}, {700, 110}, 76, look::kPrimary, true);
  look::label(world, &canvas, "Tagline", "A board game for two or four", {0, 455}, {700, 50}, 28, look::kMuted);
  // Both layers start hidden, and their handles go to StartScriptController further down.
  GameObject& splash = sceneNode(world, &canvas, "SplashCanvas", false);
  look::place(splash, {0, 0}, {720, 1280});
  look::place(sceneText(world, &splash, "Loading", "Loading..."), {0, 0}, {600, 80});
  look::write(*splash.findChild("Loading"), {}, 40, look::kInk, true);
  GameObject& login = sceneNode(world, &canvas, "LoginCanvas", false);
  look::place(login, {0, 0}, {720, 1280});
  out.splashCanvas = splash.handle();
  out.loginCanvas = login.handle();
  GameObject& guest = managerButton(world, &login, "GuestButton", [](OnlineManager& m) { m.Login(); });
  look::place(guest, {0, 330}, {520, 100});
  look::paint(guest, "button", look::kGo);
  look::caption(world, guest, "PLAY AS GUEST", 34);
  out.guestButton = guest.handle();

  // The e-mail forms: one shows at a time, the link under it switches.
  GameObject& form = sceneNode(world, &login, "LoginForm");
  // Centre and size are relative to the parent, with y growing upwards: this panel spans y 165
  // down to -355.
  look::place(form, {0, -95}, {600, 520});
  look::paint(form, "panel", look::kPanel);
  look::label(world, &form, "Heading", "Log in with e-mail", {0, 205}, {560, 50}, 30, look::kInk, true);
  out.loginForm = form.handle();
  GameObject& loginEmail = sceneText(world, &form, "LoginEmail");
  look::field(loginEmail, {0, 115}, {520, 76}, "E-mail");
  out.loginEmail = loginEmail.handle();
  GameObject& loginPassword = sceneText(world, &form, "LoginPassword");
  look::field(loginPassword, {0, 25}, {520, 76}, "Password", true);
  out.loginPassword = loginPassword.handle();
  GameObject& loginButton = managerButton(world, &form, "LoginButton", [](OnlineManager& m) { m.LoginWithEmailForm(); });
  look::place(loginButton, {0, -75}, {520, 86});
  look::paint(loginButton, "button", look::kPrimary);
  look::caption(world, loginButton, "LOG IN");
  out.loginButton = loginButton.handle();
  // Made hidden with its text already in place; the online manager receives the handle below as
  // loginInvalidEmailorPassword.
  GameObject& loginInvalid = sceneText(world, &form, "LoginInvalid", "Wrong e-mail or password", false);
  look::place(loginInvalid, {0, -150}, {540, 40});
  look::write(loginInvalid, {}, 24, look::kWarn);
  out.loginInvalid = loginInvalid.handle();

  // Starts hidden while LoginForm starts shown, so the pair begins with one form visible, as
  // switchForms keeps it.
  GameObject& registration = sceneNode(world, &login, "RegisterForm", false);
  // The panel spans y 175 down to -425. That fits between the offline button, whose lower edge is
  // at 185, and the two link buttons, whose upper edge is at -440; a taller form would cover one
  // of them.
  look::place(registration, {0, -125}, {600, 600});
  look::paint(registration, "panel", look::kPanel);
  look::label(world, &registration, "Heading", "New account", {0, 250}, {560, 50}, 30, look::kInk, true);
  out.registerForm = registration.handle();
  GameObject& registerEmail = sceneText(world, &registration, "RegisterEmail");
  look::field(registerEmail, {0, 165}, {520, 76}, "E-mail");
  out.registerEmail = registerEmail.handle();
  GameObject& registerPassword = sceneText(world, &registration, "RegisterPassword");
  look::field(registerPassword, {0, 75}, {520, 76}, "Password (6 or more)", true);
  out.registerPassword = registerPassword.handle();
  GameObject& registerNickname = sceneText(world, &registration, "RegisterNickname");
  look::field(registerNickname, {0, -15}, {520, 76}, "Nickname");
  out.registerNickname = registerNickname.handle();
  GameObject& registerButton =
      managerButton(world, &registration, "RegisterButton", [](OnlineManager& m) { m.RegisterNewAccountWithID(); });
  look::place(registerButton, {0, -115}, {520, 86});
  look::paint(registerButton, "button", look::kGo);
  look::caption(world, registerButton, "CREATE ACCOUNT");
  out.registerButton = registerButton.handle();
  GameObject& registerInvalid = sceneText(world, &registration, "RegisterInvalid", {}, false);
  look::place(registerInvalid, {0, -190}, {540, 60});
  look::write(registerInvalid, {}, 22, look::kWarn);
  out.registerInvalid = registerInvalid.handle();

  // The link buttons run long after this function has returned, so they copy handles and test them
  // at the tap. Capturing the local references by reference would leave them dangling.
  const ObjectHandle loginHandle = form.handle(), registerHandle = registration.handle();
  // Sets both forms on each call instead of toggling them, so tapping the same link twice changes
  // nothing the second time.
  auto switchForms = [loginHandle, registerHandle](bool toRegister) {
    if (GameObject* f = loginHandle.get()) f->SetActive(!toRegister);
    if (GameObject* r = registerHandle.get()) r->SetActive(toRegister);
  };
  look::button(world, &login, "ShowRegisterButton", "", {-150, -470}, {280, 60}, look::kPanel, [switchForms] { switchForms(true); });
  look::caption(world, *login.findChild("ShowRegisterButton"), "New account", 24, look::kPrimary);
  look::button(world, &login, "ShowLoginButton", "", {150, -470}, {280, 60}, look::kPanel, [switchForms] { switchForms(false); });
  look::caption(world, *login.findChild("ShowLoginButton"), "I have one", 24, look::kPrimary);

  // Copied by value into the callbacks of the offline button and of the connection-lost window.
  // The world therefore has to outlive those buttons.
  World* home = &world;
  look::button(world, &login, "PlayOfflineButton", "PLAY OFFLINE", {0, 225}, {520, 80}, {0.93f, 0.5f, 0.1f, 1.0f},
               [home] { enterMenuOffline(*home); });

  GameObject& reset = sceneNode(world, &login, "ResetPasswordDialog");
  look::place(reset, {0, -560}, {600, 110});
  GameObject& resetEmail = sceneText(world, &reset, "ResetEmail");
  look::field(resetEmail, {-95, 0}, {400, 70}, "E-mail for a new password");
  out.resetEmail = resetEmail.handle();
  GameObject& resetButton = managerButton(world, &reset, "ResetButton", [](OnlineManager& m) { m.resetPassword(); });
  // The field is 400 wide around x -95 and ends at 105; the button is 180 wide around 205 and
  // starts at 115, which leaves a gap of 10.
  look::place(resetButton, {205, 0}, {180, 70});
  look::paint(resetButton, "button", look::kMuted);
  look::caption(world, resetButton, "RESET", 24);
  out.resetButton = resetButton.handle();
  GameObject& resetInformation = sceneText(world, &reset, "ResetInformation", {}, false);
  // Relative to the dialog at y -560, this line reaches down to -640, exactly the lower edge of
  // the 1280 high canvas. Moving the dialog lower pushes the text off the screen.
  look::place(resetInformation, {0, -60}, {600, 40});
  look::write(resetInformation, {}, 20, look::kMuted);
  out.resetInformation = resetInformation.handle();

  buildWalletLoginForms(world, login);

  // The background music: kept across scenes by its DDOL (a later copy removes itself).
  GameObject& music = sceneNode(world, nullptr, "BackgroundMusic");
  music.AddComponent<DDOL>();
  music.AddComponent<AudioSource>();
  music.AddComponent<SoundManager>().backgroundClip = AudioClip{"background-music", 8.0, 392.0f};

  GameObject& start = sceneNode(world, nullptr, "StartScript");
  auto& script = start.AddComponent<StartScriptController>();
  // The script gets the two whole layers, not the forms inside them.
  script.splashCanvas = splash.handle();
  script.LoginCanvas = login.handle();

  // Long-lived objects: made once, kept across scene loads until the account is switched.
  OnlineManager* online = findOnlineManager(world);
  // A manager left from an earlier visit to this scene is reused, and with it whatever state it
  // holds; a second one is not made beside it.
  if (!online) {
    GameObject& holder = sceneNode(world, nullptr, OnlineManager::kObjectName);
    online = &holder.AddComponent<OnlineManager>();
  }
  out.onlineManager = online->gameObject().handle();
  // Runs for a reused manager as well as a new one: without it, a reused one would still point at
  // the screens of the previous build. Here loginCanvas means the LoginForm panel and
  // registerCanvas the RegisterForm panel, not the LoginCanvas layer around them. A field added to
  // either form needs its line here too.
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

  // A controller that is already being destroyed can still be found, but its window is about to
  // vanish, so it counts as none and a new one is built.
  if (auto* lost = findConnectionLost(world); lost && !lost->isBeingDestroyed()) {
    out.connectionLost = lost->gameObject().handle();
  } else {
    GameObject& holder = sceneNode(world, nullptr, "ConnectionLost");
    auto& controller = holder.AddComponent<ConnectionLostController>();
    // The controller sits on the holder and the hidden part is this child, so hiding the window
    // does not deactivate the controller that has to show it again.
    GameObject& window = sceneNode(world, &holder, "ConnectionLostWindow", false);
    look::fullScreen(window, {0.05f, 0.07f, 0.12f, 0.6f});
    GameObject& box = look::place(sceneNode(world, &window, "Box"), {0, 0}, {600, 560});
    look::paint(box, "window", look::kPanel);
    // write() hands back the label's text component, and the controller keeps its address so that
    // the message can be changed later.
    controller.title = &look::write(look::label(world, &box, "Message", "Connection lost", {0, 210}, {560, 60}, 34), {}, 34, look::kInk, true);
    controller.detail = &look::write(look::label(world, &box, "Detail", {}, {0, 100}, {540, 150}, 26), {}, 26, look::kMuted);
    // A button of the window: `act` on the controller, looked up at the tap.
    auto action = [&](const char* name, const char* text, Vec2 at, Color color, void (ConnectionLostController::*act)()) {
      // The outer lambda captures by reference and is used in this block alone. The inner one is
      // stored in the button, so it copies `home` and `act`. The controller is not captured, and a
      // tap after it has gone does nothing.
      GameObject& b = look::button(world, &box, name, text, at, {440, 80}, color, [home, act] {
        if (auto* c = findConnectionLost(*home)) (c->*act)();
      });
      return b.handle();
    };
    controller.offlineButton = action("ConnectionOfflineButton", "PLAY OFFLINE", {0, -30}, {0.93f, 0.5f, 0.1f, 1.0f},
                                      &ConnectionLostController::playOffline);
    controller.menuButton = action("ConnectionMenuButton", "BACK TO MENU", {0, -125}, look::kPrimary, &ConnectionLostController::backToMenu);
    // WAIT and CLOSE occupy the same place, so the two must not be shown together.
    controller.waitButton = action("ConnectionWaitButton", "WAIT", {0, -220}, look::kMuted, &ConnectionLostController::waitForServer);
    controller.closeButton = action("CloseButton", "CLOSE", {0, -220}, look::kWarn, &ConnectionLostController::closeApp);
    controller.window = window.handle();
    out.connectionLost = holder.handle();
  }

  // The shared dialogs' holder: the first one of the device stays, a later one goes.
  sceneNode(world, nullptr, "DialogHolder").AddComponent<DialogGUIController>();

  buildSocialLogin(world, login, splash);
  buildSocialLoginDialog(world);

  // GameManager's reference decides whether a window exists. Its handle tests false once the
  // window is gone, and then a new holder is built in the same shape as above: controller outside,
  // hidden window inside.
  if (!gm.reconnectingWindow) {
    GameObject& holder = sceneNode(world, nullptr, "ReconnectWindow");
    auto& controller = holder.AddComponent<ReconnectWindowController>();
    GameObject& window = sceneNode(world, &holder, "ReconnectingWindow", false);
    look::place(window, {0, -560}, {460, 80});
    look::paint(window, "bubble", {0.1f, 0.12f, 0.18f, 0.85f});
    look::place(sceneText(world, &window, "Message", "Reconnecting..."), {0, 0}, {440, 60});
    look::write(*window.findChild("Message"), {}, 28, look::kWhite);
    controller.window = window.handle();
    out.reconnectWindow = holder.handle();
  } else {
    // The reference names the inner window, while the result should be the holder, as in the
    // branch above. Hence the step up to the parent; a window without a parent is returned itself.
    out.reconnectWindow = gm.reconnectingWindow->parent() ? gm.reconnectingWindow->parent()->handle() : gm.reconnectingWindow;
  }
  return out;
}

void registerLoginSplash(World& world) {
  // The returned handles are dropped here, so code that loads the scene by name has to find its
  // objects in the world.
  world.addScene(kLoginSceneName, [](World& w) { buildLoginSplash(w); });
}

}  // namespace quorvana
