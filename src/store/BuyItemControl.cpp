/*
 * Asks the registered purchase controller for this entry's price until one arrives, then writes it
 * once; without that controller, a button press does nothing.
 */
#include "store/BuyItemControl.h"

#include "store/IAPController.h"

namespace quorvana {

void BuyItemControl::Start() { Update(); }

void BuyItemControl::Update() {
  if (priced_) return;
  IAPController* iap = IAPController::registered(world());
  const std::string price = iap ? iap->priceText(index) : std::string();
  if (price.empty()) return;
  if (Text* label = priceText.get()) label->text = price;
  priced_ = true;
}

void BuyItemControl::buyItem() {
  if (IAPController* iap = IAPController::registered(world())) iap->OnPurchaseClicked(index);
}

}  // namespace quorvana
