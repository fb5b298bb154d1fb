/*
 * Carries out the wallet screens' balance, deposit, withdrawal and transfer requests. Each money
 * action checks the form, posts it with the stored player id and reports the outcome through the
 * screen's hooks; a form that fails the check is not sent. Successful withdrawals and transfers
 * then fetch the balance anew instead of subtracting locally, so the coins shown come from the
 * service. A deposit only announces that the request was sent and fetches no balance.
 */
#include "wallet/WalletMoney.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "wallet/WalletEndpoints.h"
#include "wallet/WalletListReply.h"
#include "wallet/WalletPlayer.h"
#include "wallet/WalletRequest.h"

namespace quorvana {

namespace {

constexpr std::size_t kBalanceElements = 2;

void show(const WalletScreenHooks& hooks, const std::string& text) {
  // Hooks are optional: a screen may leave either one unset, and calling an empty std::function
  // would throw.
  if (hooks.showMessage) hooks.showMessage(text);
}
void clear(const WalletScreenHooks& hooks) {
  if (hooks.clearForm) hooks.clearForm();
}

// The amount of a withdrawal or transfer once both fields hold text and the amount is a whole
// number above 0; otherwise the screen says why and nothing is sent.
std::optional<int> amountToMove(const std::string& other, const std::string& typed, const char* fieldsMissing,
                                const WalletScreenHooks& hooks) {
  if (other.empty() || typed.empty()) {
    show(hooks, fieldsMissing);
    return std::nullopt;
  }
  auto amount = parseWholeNumber(typed);
  // The parser gives nothing for text such as 12.5 or a number beyond int, while 0 and -5 parse
  // and are stopped by the second test.
  if (!amount || *amount <= 0) {
    show(hooks, kWholeAmountNeeded);
    return std::nullopt;
  }
  return amount;
}

}  // namespace

void GetBalance(World& world, Ref<Component> owner, const std::string& playerId, WalletCoins coins) {
  // An empty id is how fetchWalletBalance says there is no wallet account; 0 counts as none too.
  if (playerId.empty() || playerId == "0") {
    world.log().write("Wallet balance not fetched: no wallet player id");
    return;
  }
  postWalletForm(world, owner, wallet::API_URL_getbalance, {{"playerid", playerId}}, WalletLog::Balance,
                 [coins = std::move(coins)](const WalletReply& reply) {
                   if (!reply.ok) return;
                   const auto elements = readListReply(reply.body);
                   if (elements.size() != kBalanceElements) return;
                   // The balance is the second element; if it is not a whole number or is
                   // negative, the coins keep their last value.
                   const auto balance = parseWholeNumber(elements[1]);
                   if (!balance || *balance < 0 || !coins.set) return;
                   coins.set(*balance);
                 });
}

void fetchWalletBalance(World& world, Ref<Component> owner, WalletCoins coins) {
  GetBalance(world, owner, hasWalletPlayerId(world) ? walletPlayerId(world) : std::string(), std::move(coins));
}

void walletDeposit(World& world, Ref<Component> owner, const DepositForm& form, WalletScreenHooks hooks) {
  if (form.walletAddress.empty() || form.amount.empty() || form.transactionNumber.empty()) {
    show(hooks, kDepositFieldsMissing);
    return;
  }
  postWalletForm(world, owner, wallet::API_URL_deposite,
                 {{"playerid", walletPlayerId(world)},
                  {"amount", form.amount},
                  {"walletaddress", form.walletAddress},
                  {"accounttype", form.accountType},
                  {"Transionno", form.transactionNumber}},
                 WalletLog::Standard, [hooks = std::move(hooks)](const WalletReply& reply) {
                   if (!reply.ok) {
                     // The form stays as typed after a failure, so the player can send it again.
                     show(hooks, kDepositFailed + reply.failureText());
                     return;
                   }
                   show(hooks, kDepositSent);
                   clear(hooks);
                 });
}

void walletWithdraw(World& world, Ref<Component> owner, const WithdrawalForm& form, WalletScreenHooks hooks,
                    WalletCoins coins) {
  // The parsed value serves only as a check; the amount goes out as typed, so 007 passes as 7 and
  // is sent as 007.
  const auto amount = amountToMove(form.walletAddress, form.amount, kWithdrawalFieldsMissing, hooks);
  if (!amount) return;
  postWalletForm(world, owner, wallet::API_URL_withdraw,
                 {{"playerid", walletPlayerId(world)},
                  {"amount", form.amount},
                  {"walletaddress", form.walletAddress},
                  {"accounttype", form.accountType}},
                 WalletLog::Standard,
                 [&world, owner, hooks = std::move(hooks), coins = std::move(coins)](const WalletReply& reply) {
                   if (!reply.ok) {
                     show(hooks, reply.failureText());
                     return;
                   }
                   fetchWalletBalance(world, owner, coins);
                   show(hooks, kWithdrawalSent);
                   clear(hooks);
                 });
}

void walletTransfer(World& world, Ref<Component> owner, const TransferForm& form, WalletScreenHooks hooks,
                    WalletCoins coins) {
  const auto amount = amountToMove(form.receiver, form.amount, kTransferFieldsMissing, hooks);
  if (!amount) return;
  postWalletForm(world, owner, wallet::API_URL_transferbalance,
                 {{"playerid", walletPlayerId(world)}, {"amount", form.amount}, {"walletaddress", form.receiver}},
                 WalletLog::Standard,
                 [&world, owner, hooks = std::move(hooks), coins = std::move(coins)](const WalletReply& reply) {
                   if (!reply.ok) {
                     show(hooks, reply.failureText());
                     return;
                   }
                   // A successful request can still carry a refusal in its body, so the service's
                   // own text is shown whichever it is.
                   show(hooks, reply.body);
                   clear(hooks);
                   // The whole body must equal one of these texts; then there was no receiver to
                   // pay, and the balance is not fetched again.
                   if (reply.body == kReceiverNotFound || reply.body == kUserNotFound) {
                     world.log().write("User Not Found");
                     return;
                   }
                   fetchWalletBalance(world, owner, coins);
                 });
}

}  // namespace quorvana
