/*
 * Reads and writes the coins and pack lists as text values in the GameManager's player record. A
 * purchase first applies the price and the pack locally, then sends the order; an accepted answer
 * overwrites both values, so the server's figures replace the local estimate.
 */
#include "store/StoreAccount.h"

#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/core/World.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {

bool storeRecordLoaded(World& world, const std::string& packKey) {
  const MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  return mine.hasKey(MyPlayerData::CoinsKey) && (packKey.empty() || mine.hasKey(packKey));
}

namespace {

void setLocal(World& world, const std::string& key, const std::string& value) {
  MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  // Only a key already in the record is changed, so no value is made up before the record has
  // loaded.
  if (mine.hasKey(key)) (*mine.data)[key].Value = value;
}

}  // namespace

void changeStoreCoins(World& world, int amount) {
  setLocal(world, MyPlayerData::CoinsKey, std::to_string(GameManager::Instance(world).myPlayerData.GetCoins() + amount));
}

void addOwnedPack(World& world, const std::string& packKey, int index) {
  MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  // A key other than ChatsKey is treated as the emoji list.
  setLocal(world, packKey, withPack(packKey == MyPlayerData::ChatsKey ? mine.GetChats() : mine.GetEmoji(), index));
}

void buyStorePack(World& world, const std::string& packKey, int index, int price) {
  changeStoreCoins(world, -price);
  addOwnedPack(world, packKey, index);
  auto backend = services(world).backend;
  if (!backend) return;
  World* home = &world;
  backend->buyPack(packKey, index, [home, packKey](BackendResult result, PackPurchase bought) {
    WorldScope scope(*home);
    if (!result.ok) {
      home->log().write("Pack purchase refused: " + result.error);
      return;
    }
    // Set outright, not adjusted: 500 coins less a price of 200 show as 300 until a booked balance
    // of, say, 250 replaces them.
    setLocal(*home, MyPlayerData::CoinsKey, std::to_string(bought.coins));
    setLocal(*home, packKey, bought.owned);
  });
}

bool ownsStorePack(World& world, const std::string& packKey, int index) {
  const MyPlayerData& mine = GameManager::Instance(world).myPlayerData;
  return ownsPack(packKey == MyPlayerData::ChatsKey ? mine.GetChats() : mine.GetEmoji(), index);
}

}  // namespace quorvana
