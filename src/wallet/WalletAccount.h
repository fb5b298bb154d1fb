#pragma once
// Wallet login and registration: the form goes to the wallet first, and only an accepting
// reply ("Login Success" / "Record Save") stores the wallet player id, name and mobile number
// and lets the game go on to its own account login or creation. Any other reply stores nothing.
#include <functional>
#include <string>

#include "platform/core/Handle.h"

namespace quorvana {

class Component;
class World;

struct WalletLoginForm {
  std::string email;
  std::string password;
};

struct WalletRegistrationForm {
  std::string email;
  std::string username;
  std::string password;
  std::string mobile;
  std::string referral;  // may be empty
};

inline constexpr const char* kWalletLoginAccepted = "Login Success";
inline constexpr const char* kWalletRegistrationAccepted = "Record Save";
inline constexpr const char* kMobileNumberRefused = "Please enter a valid mobile number";
inline constexpr const char* kInvalidInput = "Invalid input specified";

// Sends /api/Login with the texts as typed. `accepted` runs (with the form) once the wallet
// said "Login Success" with a wallet id and the values are stored.
void walletLogin(World& world, Ref<Component> owner, const WalletLoginForm& form,
                 std::function<void(const WalletLoginForm&)> accepted);

// The checks the form must pass before anything is sent: the mobile number non-empty and at
// least 10 characters; the game account's own rules (an e-mail address, a password of at least
// six characters, a user name); no comma or double quote in the user name or mobile number,
// which the reply's list form could not carry. The message to show, or empty when it passes.
std::string registrationRefusal(const WalletRegistrationForm& form);

// Checks the form (a refusal goes to `showMessage` and nothing is sent), then sends
// /api/newPlayer. `accepted` runs once the wallet said "Record Save" with a wallet id; the
// stored name is the typed user name.
void walletRegister(World& world, Ref<Component> owner, const WalletRegistrationForm& form,
                    std::function<void(const std::string&)> showMessage,
                    std::function<void(const WalletRegistrationForm&)> accepted);

}  // namespace quorvana
