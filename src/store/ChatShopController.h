#pragma once
// One entry of the chat shop: a phrase pack with its name, price, up to six phrase bubbles and
// a buy button. Buying checks the owned list first (an owned pack shows "Owned" and is never
// charged again) and that the player's record has loaded the coins and that list; then the
// coins go down by the price, the pack joins the list and the wallet hears of the purchase.
// An entry may instead sell an emoji pack (buyEmoji), with the same wallet report.
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace quorvana {

class ChatShopController : public Cloneable<ChatShopController> {
 public:
  static constexpr const char* API_URL = "/api/ShopHistory";

  Ref<Text> priceText, chatName;
  Ref<Button> button;
  Ref<Text> buttonText;
  int price = 0;
  int index = 0;
  std::vector<ObjectHandle> bubbles;  // each has its label as first child

  void fillData(int packIndex);
  void buyChat();
  void buyEmoji();
  void SendDataToAPI();

 private:
  void buy(const char* packKey);
};

// Shared by the shop entries: the button becomes unusable and reads "Owned".
void showOwned(const Ref<Button>& button, const Ref<Text>& label);
// Step 1 of every buy: false (after showing the not-enough-coins dialog) when the coins are short.
bool coinsCover(World& world, int price);

}  // namespace quorvana
