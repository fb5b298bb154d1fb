/*
 * Keeps the wallet player in the device preferences, where an absent id reads as 0 and so as none.
 */
#include "wallet/WalletPlayer.h"

#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"

namespace quorvana {

namespace {
constexpr const char* kPlayerId = "playeriddb";
}

std::string walletPlayerId(World& world) { return std::to_string(prefs(world).GetInt(kPlayerId, 0)); }

bool hasWalletPlayerId(World& world) { return prefs(world).GetInt(kPlayerId, 0) != 0; }

void storeWalletPlayer(World& world, int playerId, const std::string& name, const std::string& mobile) {
  Prefs& local = prefs(world);
  local.SetString("Mobile", mobile);
  local.SetInt(kPlayerId, playerId);
  local.SetString("Playername", name);
  // Saved once, after all three values are set, so that they are kept as one set.
  local.Save();
}

}  // namespace quorvana
