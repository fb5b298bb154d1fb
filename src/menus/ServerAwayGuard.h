#pragma once
// Keeps the menu honest about the server: while it cannot be reached (or the player came in
// offline, without an account) the buttons of what needs it are not usable and a line says
// why; the wallet's buttons show only for a player with a wallet account.
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Button.h"

namespace quorvana {

class ServerAwayGuard : public Cloneable<ServerAwayGuard> {
 public:
  std::vector<Ref<Button>> needServer;  // online play, friends, the wheel, the shop
  std::vector<ObjectHandle> needWallet;  // deposit, withdrawal, transfer
  ObjectHandle reason;                  // the line that says why they are not offered

  void Update() override;
  // The server's state changes only in frames that run (replies, events).
  std::int64_t idleUpdates(double, std::int64_t limit) const override;
  // True while the menu has no server to use.
  static bool serverAway(World& world);
};

}  // namespace quorvana
