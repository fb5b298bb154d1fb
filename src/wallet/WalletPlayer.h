#pragma once
// The wallet player id and the other values the wallet's replies leave on the device, in the
// local preferences: "playeriddb" (0 when absent; an id past 32 bits is kept as text under
// "playeriddbText"), "Mobile" and "Playername"; and the wallet session of the login, a secret
// kept in the device's credential store ("walletSession").
#include <string>

namespace quorvana {

class World;

// The decimal text every wallet call sends as the player's id ("0" when the device has none).
std::string walletPlayerId(World& world);
// False while the device has no wallet id (absent or 0): then nothing is asked about the balance.
bool hasWalletPlayerId(World& world);

// Stores what an accepted login or registration gave, at once (`playerId`: decimal digits).
void storeWalletPlayer(World& world, const std::string& playerId, const std::string& name, const std::string& mobile);
// The session the wallet login answered ("" when none): every call but the login and the
// registration names the player by it.
std::string walletSession(World& world);
void storeWalletSession(World& world, const std::string& session);

}  // namespace quorvana
