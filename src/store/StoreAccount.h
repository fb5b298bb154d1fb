#pragma once
// What the store's screens change in the local player's record, all through the device's
// PlayerDataSync: coins by a signed amount and the owned chat and emoji packs. Every change
// first checks that the record has loaded the keys it computes from, so a purchase never
// writes over what the backend holds.
#include <string>

namespace quorvana {

class World;

// The record holds "Coins" and `packKey` (empty: only "Coins").
bool storeRecordLoaded(World& world, const std::string& packKey = {});
void changeStoreCoins(World& world, int amount);
// Appends pack `index` to the ownership text under `packKey` ("Chats" or "Emoji").
void addOwnedPack(World& world, const std::string& packKey, int index);
bool ownsStorePack(World& world, const std::string& packKey, int index);
// A coin amount with its thousands groups separated by one blank: 250000 -> "250 000".
std::string coinText(long long amount);

}  // namespace quorvana
