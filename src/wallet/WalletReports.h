#pragma once
// The reports the match flow sends the wallet without waiting: the stake of a match, leaving,
// the end of a match with the prize the game's server booked, and chat-shop purchases.
// Their replies are only logged; nothing on the device depends on them.
#include <string>

#include "platform/core/Handle.h"

namespace quorvana {

class Component;
class World;

// The stake endpoint of a game mode number (2, 4 or 5); nullptr for any other.
const char* stakeEndpointFor(int gamemode);
// /api/TwoPlayer, /api/FourPlayer or /api/TeamPlayer by `gamemode`, with "id", "amount" = the
// stake and "gamemode". Nothing is sent for another mode number.
void reportStake(World& world, Ref<Component> owner, int gamemode, int stake);
// /api/leavelevel with "id" and "mode".
void reportLeave(World& world, Ref<Component> owner, int gamemode);
// /api/WiningLevel with "id", "amount" = the stake, "mode", "prize" = the coins the game's server
// booked for the player, "match" = the match as the server's books name it (and reported it
// to the wallet) and "code" = the claim code the server sent with the prize.
void reportWin(World& world, Ref<Component> owner, int stake, int gamemode, int prize, const std::string& match,
               const std::string& code);
// /api/ShopHistory with "userid", "item" = the shown name and "amount" = the shown price text.
void reportShopPurchase(World& world, Ref<Component> owner, const std::string& item, const std::string& priceText);

}  // namespace quorvana
