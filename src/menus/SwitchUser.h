#pragma once
// The menu's switch user: logs out completely and starts again at the login scene with nothing
// of the previous user left on the device (preferences, e-mail password, queued writes).
namespace quorvana {

class World;

// In this order: the online manager, the social-network manager and the connection-lost window
// go, the player's picture is cleared, the room connection ends, the account is forgotten on
// the device (every preference and the password, saved at once), the registry is reset and
// "LoginSplash" loads.
void switchUserFromMenu(World& world);

}  // namespace quorvana
