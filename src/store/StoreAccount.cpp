/*
 * Gives the store's screens one place to read and change the local player's coins and packs. Coin
 * changes go through PlayerDataSync, while pack ownership is a text in the player's record that is
 * read, extended and written back.
 */
#include "store/StoreAccount.h"

#include "online/PlayerDataSync.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {

bool storeRecordLoaded(World& world, const std::string& packKey) {
  const MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  return mine.hasKey(MyPlayerData::CoinsKey) && (packKey.empty() || mine.hasKey(packKey));
}

void changeStoreCoins(World& world, int amount) { PlayerDataSync::of(world).addCoins(amount); }

void addOwnedPack(World& world, const std::string& packKey, int index) {
  MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  // The new text is built from the current one, so the record must already hold packKey; otherwise
  // the write would replace packs the player owns. Any key other than ChatsKey reads the emoji
  // text.
  const std::string owned = packKey == MyPlayerData::ChatsKey ? mine.GetChats() : mine.GetEmoji();
  mine.UpdateUserData({{packKey, withPack(owned, index)}});
}

bool ownsStorePack(World& world, const std::string& packKey, int index) {
  const MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  return ownsPack(packKey == MyPlayerData::ChatsKey ? mine.GetChats() : mine.GetEmoji(), index);
}

std::string coinText(long long amount) {
  const bool negative = amount < 0;
  std::string digits = std::to_string(negative ? -amount : amount);
  // Works from the right, so earlier positions stay valid: 1234567 gets a blank at 4, then at 1,
  // giving "1 234 567". The signed type lets "50" start at -1 and skip the loop, and the sign is
  // left off until the end so that -100 does not become "- 100".
  for (auto at = static_cast<long long>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), " ");
  return negative ? "-" + digits : digits;
}

}  // namespace quorvana
