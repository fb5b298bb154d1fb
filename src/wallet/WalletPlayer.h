#pragma once
// The wallet player id and the other values the wallet's replies leave on the device, in the
// local preferences: "playeriddb" (0 when absent), "Mobile" and "Playername".
#include <string>

namespace quorvana {

class World;

// The decimal text every wallet call sends as the player's id ("0" when the device has none).
std::string walletPlayerId(World& world);
// False while the device has no wallet id (absent or 0): then nothing is asked about the balance.
bool hasWalletPlayerId(World& world);

// Stores what an accepted login or registration gave, at once.
void storeWalletPlayer(World& world, int playerId, const std::string& name, const std::string& mobile);

}  // namespace quorvana
