/*
 * Keeps the player's id in one of two preference keys and the login session in the credential
 * store. Readers check the text key first, so a writer must leave it absent whenever the integer
 * key holds the id.
 */
#include "wallet/WalletPlayer.h"

#include "platform/services/DeviceServices.h"
#include "platform/services/CredentialStore.h"
#include "platform/services/Prefs.h"

namespace quorvana {

namespace {
constexpr const char* kPlayerId = "playeriddb";
constexpr const char* kPlayerIdText = "playeriddbText";
constexpr const char* kSession = "walletSession";
}

std::string walletPlayerId(World& world) {
  const Prefs& local = prefs(world);
  if (local.HasKey(kPlayerIdText)) return local.GetString(kPlayerIdText);
  return std::to_string(local.GetInt(kPlayerId, 0));
}

bool hasWalletPlayerId(World& world) { return walletPlayerId(world) != "0" && !walletPlayerId(world).empty(); }

void storeWalletPlayer(World& world, const std::string& playerId, const std::string& name, const std::string& mobile) {
  Prefs& local = prefs(world);
  local.SetString("Mobile", mobile);
  // The wallet's ids are random 63-bit numbers: one that does not fit the integer key is text.
  if (playerId.size() <= 9) {
    local.SetInt(kPlayerId, std::stoi(playerId));
    // A leftover text id would otherwise win over the new integer in walletPlayerId.
    local.DeleteKey(kPlayerIdText);
  } else {
    local.SetInt(kPlayerId, 0);
    local.SetString(kPlayerIdText, playerId);
  }
  local.SetString("Playername", name);
  local.Save();
}

std::string walletSession(World& world) {
  auto store = services(world).credentials;
  return store ? store->get(kSession).value_or(std::string()) : std::string();
}

void storeWalletSession(World& world, const std::string& session) {
  if (auto store = services(world).credentials) {
    // An empty session removes the entry, so walletSession then returns "" as if none was stored.
    if (session.empty()) store->remove(kSession);
    else store->set(kSession, session);
  }
}

}  // namespace quorvana
