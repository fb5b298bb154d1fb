/*
 * Fills a pack's page of the shop and sells the pack for coins. fillData must run first, because
 * buying uses the index and price it stored and the report sends the label texts it wrote. A
 * purchase passes three checks in turn, ownership, a loaded record and enough coins, and the
 * button turns to its owned state once the pack is bought or found to be owned already.
 */
#include "store/ChatShopController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/HttpClient.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/StoreAccount.h"
#include "wallet/WalletReports.h"

namespace quorvana {

void showOwned(const Ref<Button>& button, const Ref<Text>& label) {
  if (Button* b = button.get()) b->interactable = false;
  if (Text* t = label.get()) t->text = "Owned";
}

// The price may use up the whole balance: 1000 coins cover a price of 1000. A shortfall also opens
// the shared dialog.
bool coinsCover(World& world, int price) {
  if (GameManager::Instance(world).myPlayerData.GetCoins() >= price) return true;
  if (GameObject* dialog = GameManager::Instance(world).dialog.get()) dialog->SetActive(true);
  return false;
}

void ChatShopController::fillData(int packIndex) {
  index = packIndex;
  if (packIndex < 0 || packIndex >= static_cast<int>(StaticStrings::chatPrices.size())) {
    log().write("Chat pack " + std::to_string(packIndex) + " does not exist");
    return;
  }
  const auto at = static_cast<std::size_t>(packIndex);
  price = StaticStrings::chatPrices[at];
  if (Text* t = priceText.get()) t->text = coinText(price);
  if (Text* t = chatName.get()) t->text = StaticStrings::chatNames[at];
  const auto& phrases = StaticStrings::chatMessagesExtended[at];
  std::size_t shown = 0;
  for (const auto& phrase : phrases) {
    // Blank phrases take no bubble: with six bubbles and four filled phrases, bubbles 0 to 3 are
    // shown and the loop below hides 4 and 5.
    if (phrase.empty() || shown >= bubbles.size()) continue;
    if (GameObject* bubble = bubbles[shown].get()) {
      if (GameObject* label = bubble->child(0))
        if (auto* text = label->GetComponent<Text>()) text->text = phrase;
      bubble->SetActive(true);
    }
    ++shown;
  }
  for (std::size_t k = shown; k < bubbles.size(); ++k)
    if (GameObject* bubble = bubbles[k].get()) bubble->SetActive(false);
  if (ownsStorePack(world(), MyPlayerData::ChatsKey, index)) showOwned(button, buttonText);
}

void ChatShopController::buyChat() { buy(MyPlayerData::ChatsKey); }

void ChatShopController::buyEmoji() { buy(MyPlayerData::EmojiKey); }

void ChatShopController::buy(const char* packKey) {
  // Tested before anything is charged or reported, so pressing again on an owned pack costs
  // nothing.
  if (ownsStorePack(world(), packKey, index)) {
    showOwned(button, buttonText);
    return;
  }
  if (!storeRecordLoaded(world(), packKey)) {
    log().write("Purchase refused: the player's record is not loaded");
    return;
  }
  if (!coinsCover(world(), price)) return;
  SendDataToAPI();
  buyStorePack(world(), packKey, index, price);
  showOwned(button, buttonText);
}

void ChatShopController::SendDataToAPI() {
  // To the device's own wallet address, as every wallet call goes.
  reportShopPurchase(world(), Ref<Component>(this), chatName ? chatName->text : std::string(),
                     priceText ? priceText->text : std::string());
}

}  // namespace quorvana
