/*
 * Builds the places where the social network meets the scenes: a login dialog, a login-screen
 * button with the manager behind it, and a link button for the menu. The button callbacks keep the
 * world and look the manager up at each click, so they do nothing when none is found. LOG IN
 * passes the typed id to the manager's answerLoginDialog, and CANCEL passes an empty string.
 */
#include "scenes/login/SocialLoginScreens.h"

#include "online/FacebookManager.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

constexpr Color kSocialBlue{0.23f, 0.35f, 0.6f, 1.0f};

}  // namespace

void buildSocialLoginDialog(World& world) {
  GameObject& layer = sceneNode(world, nullptr, FacebookManager::kLoginDialogName, false);
  look::fullScreen(layer, {0.05f, 0.07f, 0.12f, 0.55f});
  GameObject& window = look::place(sceneNode(world, &layer, "Window"), {0, 0}, {600, 460});
  look::paint(window, "window", look::kPanel);
  look::label(world, &window, "Title", "Log in to the social network", {0, 160}, {560, 60}, 30, look::kInk, true);
  look::label(world, &window, "Hint", "The test user's id (100001 to 100008)", {0, 95}, {560, 40}, 22, look::kMuted);
  GameObject& field = sceneNode(world, &window, "SocialUserField");
  look::field(field, {0, 20}, {440, 80}, "100001");
  World* home = &world;
  // The callback holds a handle instead of the reference. If the field is gone by the time of the
  // click, the answer is an empty string, the same as CANCEL gives.
  const ObjectHandle fieldHandle = field.handle();
  look::button(world, &window, "SocialLoginConfirm", "LOG IN", {-130, -120}, {230, 90}, kSocialBlue, [home, fieldHandle] {
    GameObject* input = fieldHandle.get();
    const Text* text = input ? input->GetComponent<Text>() : nullptr;
    if (FacebookManager* manager = findFacebookManager(*home)) manager->answerLoginDialog(text ? text->text : std::string());
  });
  look::button(world, &window, "SocialLoginCancel", "CANCEL", {130, -120}, {230, 90}, look::kMuted, [home] {
    if (FacebookManager* manager = findFacebookManager(*home)) manager->answerLoginDialog({});
  });
}

void buildSocialLogin(World& world, GameObject& login, GameObject& splash) {
  // An existing manager is kept, and the assignments at the end point it at the screen being built
  // now.
  FacebookManager* manager = findFacebookManager(world);
  if (!manager) {
    GameObject& holder = sceneNode(world, nullptr, FacebookManager::kObjectName);
    manager = &holder.AddComponent<FacebookManager>();
  }
  World* home = &world;
  GameObject& button = look::button(world, &login, "FbLoginButton", "", {0, -398}, {520, 64}, kSocialBlue, [home] {
    if (FacebookManager* m = findFacebookManager(*home)) m->FBLoginWithoutLink();
  });
  // The text is picked once from LoggedIn at build time, so a later login does not change it here.
  GameObject& label = look::label(world, &button, "FbLoginButtonText", manager->LoggedIn ? "Play" : "LOG IN WITH SOCIAL", {0, 0},
                                  {520, 64}, 26, look::kWhite, true);
  (void)label;
  manager->facebookLoginButton = button.handle();
  // The guest button has to be under `login` before this runs; otherwise guestLoginButton keeps
  // its earlier value.
  if (GameObject* guest = login.findChild("GuestButton")) manager->guestLoginButton = guest->handle();
  manager->loginCanvas = login.handle();
  manager->splashCanvas = splash.handle();
}

void buildSocialLinkButton(World& world, GameObject& parent) {
  World* home = &world;
  GameObject& button = look::button(world, &parent, "FacebookLinkButton", "", {0, -360}, {210, 80}, kSocialBlue, [home] {
    if (FacebookManager* m = findFacebookManager(*home)) m->FBLinkAccount();
  });
  look::caption(world, button, "LINK +" + std::to_string(StaticStrings::CoinsForLinkToFacebook / 1000) + "K", 22);
  GameManager::Instance(world).FacebookLinkButton = button.handle();
  // The button is made and registered in both cases and merely hidden here, so the registry's
  // handle still leads to it.
  if (prefs(world).GetString("LoggedType") == "Facebook") button.SetActive(false);
}

}  // namespace quorvana
