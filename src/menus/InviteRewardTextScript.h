#pragma once
// The invite reward label: "Earn 250 coins" (the configured reward for a friend invited).
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class InviteRewardTextScript : public Cloneable<InviteRewardTextScript> {
 public:
  void Start() override;
};

}  // namespace quorvana
