#pragma once
// The balance fetch and the three money requests: deposit, withdrawal and transfer. The wallet's
// balance is the master copy of the coins: a fetched balance replaces the coin count, and a
// withdrawal or transfer the service accepted fetches it again (the device never reckons it).
#include <functional>
#include <string>

#include "platform/core/Handle.h"

namespace quorvana {

class Component;
class World;

// Where the wallet's balance goes (the online manager's coin count).
struct WalletCoins {
  std::function<void(int)> set;  // coins = value (a fetched balance)
};

// Fetches the balance of `playerId` and passes it to coins.set. Nothing is asked, and a log
// line says so, while the device has no wallet id.
void GetBalance(World& world, Ref<Component> owner, const std::string& playerId, WalletCoins coins);
void fetchWalletBalance(World& world, Ref<Component> owner, WalletCoins coins);

struct DepositForm {
  std::string walletAddress;
  std::string amount;
  std::string accountType;  // the chosen option's text
  std::string transactionNumber;
};
struct WithdrawalForm {
  std::string walletAddress;
  std::string amount;
  std::string accountType;
};
struct TransferForm {
  std::string receiver;  // as typed; the service looks the player up by it
  std::string amount;
};

// What a money screen does with the outcome: show a message, and empty its form.
struct WalletScreenHooks {
  std::function<void(const std::string&)> showMessage;
  std::function<void()> clearForm;
};

inline constexpr const char* kDepositFieldsMissing = "Please input Data into All Fields";
inline constexpr const char* kDepositSent = "Request sent successfully. Please wait for approval.";
inline constexpr const char* kDepositFailed = "Error sending data: ";
inline constexpr const char* kWithdrawalFieldsMissing = "Fill All Fields...";
inline constexpr const char* kWithdrawalSent = "Request Send Succesfully. please wait for approval";
inline constexpr const char* kTransferFieldsMissing = "Fill All Fields";
inline constexpr const char* kWholeAmountNeeded = "Please enter a whole amount above 0";
inline constexpr const char* kReceiverNotFound = "This User Not Found Please Enter Vaild Number";
inline constexpr const char* kUserNotFound = "User not found";

// A deposit request; the operator approves it later. Success and failure are shown.
void walletDeposit(World& world, Ref<Component> owner, const DepositForm& form, WalletScreenHooks hooks);
// A withdrawal request of a whole amount above 0; once the service accepts it the balance is
// fetched again. A refusal is shown and books nothing.
void walletWithdraw(World& world, Ref<Component> owner, const WithdrawalForm& form, WalletScreenHooks hooks,
                    WalletCoins coins);
// A transfer of a whole amount above 0 to another player; the reply body is shown, and unless it
// is one of the not-found texts the balance is fetched again. A refusal is shown and books nothing.
void walletTransfer(World& world, Ref<Component> owner, const TransferForm& form, WalletScreenHooks hooks,
                    WalletCoins coins);

}  // namespace quorvana
