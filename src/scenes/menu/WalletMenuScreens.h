#pragma once
// The menu's wallet screens (deposit, withdrawal, transfer) and the row of buttons that opens
// them.
namespace quorvana {

class GameObject;
class World;

// Builds the three screens as hidden layers of `screenRoot` and their buttons on `menuCanvas`.
void buildWalletMenuScreens(World& world, GameObject& screenRoot, GameObject& menuCanvas);

}  // namespace quorvana
