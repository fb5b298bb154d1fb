#pragma once
// The login screen's wallet forms: a WALLET button opens a layer with the wallet login and the
// wallet registration, one shown at a time.
namespace quorvana {

class GameObject;
class World;

void buildWalletLoginForms(World& world, GameObject& loginCanvas);

}  // namespace quorvana
