/*
 * Turns a sale into a signed token and the token into coins. purchase() packs the account, the
 * product and a fresh transaction id into the token, and redeem() reads them back from there
 * rather than from a record of the sale. redeem() checks signature, form, product and owner in
 * that order, and changes the balance only when all four hold.
 */
#include "server/purchases/PurchaseEndpoints.h"

#include <sodium.h>

#include <climits>

#include "server/backend/PlayerDataEndpoints.h"
#include "server/purchases/CoinProducts.h"

namespace quorvana::server {
namespace {

constexpr const char* kReceiptAudience = "receipt";
constexpr std::size_t kMaxReceiptBytes = 1024;

// A receipt's signed subject: "ACCOUNT PRODUCT TRANSACTION" (none of the three holds a blank).
struct ReceiptSubject {
  std::string accountId, productId, transactionId;
};

// The blanks are the only structure, so there must be exactly two. In "acc1 pool_5000_coins 9f"
// they sit at 4 and 20, which makes the product the 15 characters from index 5. A third blank, say
// within an account id, makes the whole subject unreadable.
std::optional<ReceiptSubject> parseSubject(const std::string& subject) {
  const auto first = subject.find(' ');
  const auto second = first == std::string::npos ? first : subject.find(' ', first + 1);
  if (second == std::string::npos || subject.find(' ', second + 1) != std::string::npos) return std::nullopt;
  return ReceiptSubject{subject.substr(0, first), subject.substr(first + 1, second - first - 1), subject.substr(second + 1)};
}

// 16 random bytes become 32 hex digits, so the id holds no blank that would upset parseSubject;
// the extra byte of the buffer is for the terminating zero.
std::string newTransactionId() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

[[noreturn]] void invalidReceipt() {
  throw ApiError{400, "invalid_receipt", "The receipt is not one this store issued", {}};
}

}  // namespace

nlohmann::json PurchaseEndpoints::purchase(const BackendCall& call) {
  const auto productId = call.body.string("productId", 64);
  if (!coinProduct(productId)) throw ApiError{404, "unknown_product", "The store sells no product " + productId, {}};
  const std::string transactionId = newTransactionId();
  const std::string receipt =
      parts_.tokens.issue(kReceiptAudience, call.accountId + " " + productId + " " + transactionId, kReceiptLifetime);
  return {{"productId", productId}, {"transactionId", transactionId}, {"receipt", receipt}};
}

nlohmann::json PurchaseEndpoints::redeem(const BackendCall& call) {
  const auto receipt = call.body.string("receipt", kMaxReceiptBytes);
  const auto subject = parts_.tokens.verify(kReceiptAudience, receipt);
  if (!subject) invalidReceipt();
  const auto fields = parseSubject(*subject);
  if (!fields) invalidReceipt();
  // The receipt names no amount: the coins come from the table as it stands at redemption. Taking
  // a product out of the table therefore turns its outstanding receipts invalid.
  const auto product = coinProduct(fields->productId);
  if (!product) invalidReceipt();
  if (fields->accountId != call.accountId) {
    throw ApiError{403, "receipt_not_yours", "The receipt belongs to another account", {}};
  }
  const auto result = parts_.store->addToIntegerOnce(call.accountId, "Coins", product->coins, INT32_MIN, INT32_MAX,
                                                     "receipt:" + fields->transactionId);
  auto reply = coinChangeReply(result);
  reply["productId"] = fields->productId;
  reply["transactionId"] = fields->transactionId;
  return reply;
}

}  // namespace quorvana::server
