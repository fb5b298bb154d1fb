#pragma once
// The social network's pieces of a scene: its login dialog (the network's own dialog; the
// stand-in asks which test user logs in), the login screen's button and the long-lived social
// manager, and the menu's link button.
namespace quorvana {

class World;
class GameObject;

// The login dialog, over everything else of the scene.
void buildSocialLoginDialog(World& world);
// The login screen's social button under `login`, and the social manager when there is none.
void buildSocialLogin(World& world, GameObject& login, GameObject& splash);
// The menu's link button under `parent`, hidden for a player logged in with the network.
void buildSocialLinkButton(World& world, GameObject& parent);

}  // namespace quorvana
