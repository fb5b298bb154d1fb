/*
 * Each update compares every live button's own active flag with whether a wallet player id is
 * stored, and switches only those that differ.
 */
#include "wallet/WalletButtons.h"

#include "platform/core/GameObject.h"
#include "wallet/WalletPlayer.h"

namespace quorvana {

void WalletButtons::Update() {
  const bool account = hasWalletPlayerId(world());
  for (const auto& handle : buttons)
    if (GameObject* button = handle.get(); button && button->activeSelf() != account) button->SetActive(account);
}

}  // namespace quorvana
