#pragma once
// The buttons that open the money screens (DEPOSIT, WITHDRAW, TRANSFER) show only while the
// device has a wallet account: a guest who never logged in to the wallet has no money to move.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class WalletButtons : public Cloneable<WalletButtons> {
 public:
  std::vector<ObjectHandle> buttons;

  void Start() override { Update(); }
  void Update() override;
};

}  // namespace quorvana
