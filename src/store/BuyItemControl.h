#pragma once
// One coin pack entry of the store: its price label shows the store's price once the purchase
// service is ready (the scene's text until then); the button starts the pack's purchase.
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class BuyItemControl : public Cloneable<BuyItemControl> {
 public:
  int index = 1;
  Ref<Text> priceText;

  void Start() override;
  // The price arrives when the service has initialised, maybe after the entry started.
  void Update() override;
  std::int64_t idleUpdates(double, std::int64_t limit) const override { return priced_ ? limit : 0; }
  void buyItem();

 private:
  bool priced_ = false;
};

}  // namespace quorvana
