/*
 * Turns match and shop events into form posts through postWalletForm, which adds the session and,
 * for all but the leave report, a fresh request id. The forms carry numbers as decimal text and
 * the id walletPlayerId reads at that moment. The null handler means a reply ends in the log.
 */
#include "wallet/WalletReports.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletPlayer.h"
#include "wallet/WalletRequest.h"

namespace quorvana {

const char* stakeEndpointFor(int gamemode) {
  switch (gamemode) {
    case 2:
      return wallet::twoplayergameapi;
    case 4:
      return wallet::fourplayergameapi;
    case 5:
      return wallet::privateroomplayerapi;
    default:
      return nullptr;
  }
}

// The endpoint is chosen first, so an unknown mode returns before a form is built. Mode 4 with
// stake 100 posts "amount" = "100" and "gamemode" = "4" to the four-player endpoint.
void reportStake(World& world, Ref<Component> owner, int gamemode, int stake) {
  const char* path = stakeEndpointFor(gamemode);
  if (!path) return;
  postWalletForm(world, owner, path,
                 {{"id", walletPlayerId(world)}, {"amount", std::to_string(stake)}, {"gamemode", std::to_string(gamemode)}},
                 WalletLog::Standard, nullptr);
}

// The mode travels as "mode" here and in reportWin, but as "gamemode" in reportStake.
void reportLeave(World& world, Ref<Component> owner, int gamemode) {
  const std::string id = walletPlayerId(world);
  world.log().write("iddddddddddddddddddd" + id);
  postWalletForm(world, owner, wallet::leavegameapi, {{"id", id}, {"mode", std::to_string(gamemode)}},
                 WalletLog::Standard, nullptr);
}

void reportWin(World& world, Ref<Component> owner, int stake, int gamemode, int prize, const std::string& match,
               const std::string& code) {
  const std::string id = walletPlayerId(world);
  world.log().write("iddddddddddddddddddd" + id);
  postWalletForm(world, owner, wallet::wingameapi,
                 {{"id", id},
                  {"amount", std::to_string(stake)},
                  {"mode", std::to_string(gamemode)},
                  {"prize", std::to_string(prize)},
                  {"match", match},
                  {"code", code}},
                 WalletLog::Standard, nullptr);
}

// The price goes out exactly as passed, without parsing, and the player's id is under "userid"
// instead of "id".
void reportShopPurchase(World& world, Ref<Component> owner, const std::string& item, const std::string& priceText) {
  postWalletForm(world, owner, wallet::shophistoryapi,
                 {{"userid", walletPlayerId(world)}, {"item", item}, {"amount", priceText}}, WalletLog::Shop, nullptr);
}

}  // namespace quorvana
