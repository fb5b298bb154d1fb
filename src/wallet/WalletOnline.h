#pragma once
// Where the wallet hands over to the device's online manager: an accepted wallet login goes on
// to the backend e-mail login, an accepted registration to the backend account creation with
// the typed e-mail, password and user name, and the wallet's answers change the coin count
// through the manager's coin operations. Nothing happens while the manager does not exist.
#include <functional>

#include "wallet/WalletAccount.h"
#include "wallet/WalletMoney.h"

namespace quorvana {

class World;

std::function<void(const WalletLoginForm&)> continueWithEmailLogin(World& world);
std::function<void(const WalletRegistrationForm&)> continueWithAccountCreation(World& world);
WalletCoins onlineManagerCoins(World& world);

}  // namespace quorvana
