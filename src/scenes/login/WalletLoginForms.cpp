/*
 * Builds a layer over the login canvas that holds a wallet login form and a registration form,
 * plus the WALLET button that opens it. Each form object carries its own component, which gets
 * handles to its fields and message, and the form's button calls a method of that component. Two
 * buttons on the window switch between the forms, and CLOSE hides the whole layer.
 */
#include "scenes/login/WalletLoginForms.h"

#include <string>

#include "menus/WalletScreens.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"

namespace quorvana {
namespace {

ObjectHandle formField(World& world, GameObject& form, const std::string& name, float y, const std::string& placeholder,
                       bool masked = false) {
  GameObject& object = sceneText(world, &form, name);
  look::field(object, {0, y}, {560, 76}, placeholder, masked);
  return object.handle();
}

// Starts inactive and empty. The returned handle is stored in the form's component, which can then
// reach the line while it is hidden.
ObjectHandle formMessage(World& world, GameObject& form, float y) {
  GameObject& object = sceneText(world, &form, "InfoText", {}, false);
  look::place(object, {0, y}, {580, 60});
  look::write(object, {}, 24, look::kWarn);
  return object.handle();
}

// Ties a button to a member function of the form's component, so `action` has to belong to the
// same class as `component`. The click goes through a Ref and does nothing once the component is
// gone.
template <class Form>
void formButton(World& world, GameObject& form, Form& component, const std::string& name, const std::string& text, float y,
                Color color, void (Form::*action)()) {
  Ref<Form> ref(&component);
  look::button(world, &form, name, text, {0, y}, {440, 90}, color, [ref, action] {
    if (Form* f = ref.get()) (f->*action)();
  });
}

}  // namespace

void buildWalletLoginForms(World& world, GameObject& loginCanvas) {
  // The layer starts hidden with the login form active inside it, so the first opening shows the
  // login. Closing hides the layer alone, so a later opening shows whichever form was chosen last.
  GameObject& layer = sceneNode(world, &loginCanvas, "WalletLayer", false);
  look::fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.55f});
  GameObject& window = look::place(sceneNode(world, &layer, "Window"), {0, 0}, {640, 1040});
  look::paint(window, "window", look::kPanel);

  GameObject& login = look::place(sceneNode(world, &window, "WalletLoginForm"), {0, 60}, {640, 900});
  look::label(world, &login, "Heading", "Wallet login", {0, 380}, {600, 60}, 36, look::kInk, true);
  auto& loginForm = login.AddComponent<loginapiCall>();
  loginForm.txtemail = formField(world, login, "WalletEmail", 280, "E-mail");
  loginForm.txtpassword = formField(world, login, "WalletPassword", 185, "Password", true);
  formButton(world, login, loginForm, "WalletLoginButton", "LOG IN", 80, look::kPrimary, &loginapiCall::BtnLogin);
  loginForm.infotext = formMessage(world, login, 0);

  GameObject& registration = look::place(sceneNode(world, &window, "WalletRegisterForm", false), {0, 60}, {640, 900});
  look::label(world, &registration, "Heading", "New wallet account", {0, 380}, {600, 60}, 36, look::kInk, true);
  auto& registerForm = registration.AddComponent<registerapi>();
  registerForm.emailField = formField(world, registration, "WalletRegisterEmail", 280, "E-mail");
  registerForm.usernameField = formField(world, registration, "WalletUsername", 190, "User name");
  registerForm.passwordField = formField(world, registration, "WalletRegisterPassword", 100, "Password (6 or more)", true);
  registerForm.mobileField = formField(world, registration, "WalletMobile", 10, "Mobile number");
  registerForm.referralField = formField(world, registration, "WalletReferral", -80, "Referral code (optional)");
  formButton(world, registration, registerForm, "WalletRegisterButton", "REGISTER", -180, look::kGo, &registerapi::UserRegister);
  registerForm.infoText = formMessage(world, registration, -260);

  const ObjectHandle loginHandle = login.handle(), registerHandle = registration.handle();
  // Sets the two forms to opposite states, so one shows at a time: true hides the login and shows
  // the registration, false does the reverse. The handles are copied into both button callbacks.
  auto switchForms = [loginHandle, registerHandle](bool toRegister) {
    if (GameObject* f = loginHandle.get()) f->SetActive(!toRegister);
    if (GameObject* r = registerHandle.get()) r->SetActive(toRegister);
  };
  look::button(world, &window, "WalletShowLogin", "", {-150, -340}, {280, 60}, look::kPanel, [switchForms] { switchForms(false); });
  // The lookup result is dereferenced unchecked, so this name must match the button made just
  // above.
  look::caption(world, *window.findChild("WalletShowLogin"), "Log in", 24, look::kPrimary);
  look::button(world, &window, "WalletShowRegister", "", {150, -340}, {280, 60}, look::kPanel, [switchForms] { switchForms(true); });
  look::caption(world, *window.findChild("WalletShowRegister"), "New wallet account", 24, look::kPrimary);
  const ObjectHandle layerHandle = layer.handle();
  look::button(world, &window, "WalletCloseButton", "CLOSE", {0, -440}, {300, 80}, look::kMuted, [layerHandle] {
    if (GameObject* l = layerHandle.get()) l->SetActive(false);
  });

  // Sits on the login canvas, outside the layer, because it has to be clickable while the layer is
  // hidden.
  GameObject& open = look::button(world, &loginCanvas, "WalletButton", {}, {250, 600}, {190, 64}, look::kGold, [layerHandle] {
    if (GameObject* l = layerHandle.get()) l->SetActive(true);
  });
  look::caption(world, open, "WALLET", 24, look::kInk);
}

}  // namespace quorvana
