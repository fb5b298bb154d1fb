/*
 * Copies the registered purchase controller's price into the label once, at start, and forwards
 * clicks to it; without a controller both do nothing.
 */
#include "store/BuyItemControl.h"

#include "store/IAPController.h"

namespace quorvana {

void BuyItemControl::Start() {
  IAPController* iap = IAPController::registered(world());
  const std::string price = iap ? iap->priceText(index) : std::string();
  if (Text* label = priceText.get(); label && !price.empty()) label->text = price;
}

void BuyItemControl::buyItem() {
  if (IAPController* iap = IAPController::registered(world())) iap->OnPurchaseClicked(index);
}

}  // namespace quorvana
