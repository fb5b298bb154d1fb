#pragma once
// What the store's screens change in the local player's record: the coins and the owned chat
// and emoji packs, which only the server books. A purchase shows at once and asks the server,
// whose answer (the balance and the owned list it booked) the record then follows.
#include <string>

#include "state/CoinText.h"  // the coin amounts the shops show

namespace quorvana {

class World;

// The record holds "Coins" and `packKey` (empty: only "Coins").
bool storeRecordLoaded(World& world, const std::string& packKey = {});
// The local record only.
void changeStoreCoins(World& world, int amount);
// Appends pack `index` to the ownership text under `packKey` ("Chats" or "Emoji"), locally.
void addOwnedPack(World& world, const std::string& packKey, int index);
// Buys pack `index` of the shop `packKey` from the server, shown locally at `price` meanwhile.
void buyStorePack(World& world, const std::string& packKey, int index, int price);
bool ownsStorePack(World& world, const std::string& packKey, int index);

}  // namespace quorvana
