#pragma once
// The menu's "Back to your match": shown while a running match holds a seat for this account
// (its connection there was lost, on this device or another); a tap takes the seat back.
#include "platform/core/Component.h"

namespace quorvana {

class BackToMatchOffer : public Cloneable<BackToMatchOffer> {
 public:
  static constexpr const char* kButtonName = "BackToMatchButton";
  ObjectHandle button;  // the offer, shown and hidden here

  void Update() override;
  // The offer changes only in frames that run (the room service's answers).
  std::int64_t idleUpdates(double, std::int64_t limit) const override;
  // The button's tap.
  void take();

 private:
  bool offered() const;
};

}  // namespace quorvana
