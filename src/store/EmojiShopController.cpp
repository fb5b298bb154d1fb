/*
 * Fills one emoji shop entry and sells its pack for coins. fillData sets the index and price that
 * buyEmoji later works with, so it has to run first; it adds picture copies and removes none, so a
 * second call would show the pack twice. Both methods look up ownership afresh and end in the same
 * "Owned" button.
 */
#include "store/EmojiShopController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "state/MyPlayerData.h"
#include "state/StaticGameVariablesController.h"
#include "state/StaticStrings.h"
#include "store/ChatShopController.h"
#include "store/StoreAccount.h"

namespace quorvana {

void EmojiShopController::fillData(int packIndex) {
  if (auto* shared = StaticGameVariablesController::find(world())) {
    emojiSprites = shared->emoji;
    emojiPerPack = shared->emojiPerPack;
    packsCount = shared->packsCount;
  }
  index = packIndex;
  if (packIndex < 0 || packIndex >= static_cast<int>(StaticStrings::emojisPrices.size())) {
    log().write("Emoji pack " + std::to_string(packIndex) + " does not exist");
    return;
  }
  price = StaticStrings::emojisPrices[static_cast<std::size_t>(packIndex)];
  if (Text* t = priceText.get()) t->text = coinText(price);
  GameObject* original = emojiTemplate.get();
  GameObject* container = parent.get();
  for (int k = 0; original && container && k < emojiPerPack; ++k) {
    // Skips the free pack at the front: with 12 per pack, index 0 shows pictures 12 to 23 and
    // index 1 shows 24 to 35.
    const auto picture = static_cast<std::size_t>(k + (index + 1) * emojiPerPack);
    if (picture >= emojiSprites.size()) break;
    GameObject& emoji = world().instantiate(*original, container);
    emoji.SetActive(true);
    if (auto* image = emoji.GetComponent<Image>()) image->sprite = emojiSprites[picture];
  }
  if (ownsStorePack(world(), MyPlayerData::EmojiKey, index)) showOwned(button, buttonText);
}

void EmojiShopController::buyEmoji() {
  if (ownsStorePack(world(), MyPlayerData::EmojiKey, index)) {
    showOwned(button, buttonText);
    return;
  }
  if (!storeRecordLoaded(world(), MyPlayerData::EmojiKey)) {
    log().write("Purchase refused: the player's record is not loaded");
    return;
  }
  // Comes after the record check, since coins that are not loaded cannot be compared with the
  // price.
  if (!coinsCover(world(), price)) return;
  buyStorePack(world(), MyPlayerData::EmojiKey, index, price);
  showOwned(button, buttonText);
}

}  // namespace quorvana
