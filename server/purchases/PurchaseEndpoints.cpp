#include "server/purchases/PurchaseEndpoints.h"

#include <sodium.h>

#include <climits>

#include "server/backend/PlayerDataEndpoints.h"
#include "server/purchases/CoinProducts.h"
#include "server/purchases/Receipt.h"

namespace quorvana::server {
namespace {

constexpr std::size_t kMaxReceiptBytes = 1024;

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
  const std::string receipt = issueReceipt(parts_.tokens, {call.accountId, productId, transactionId}, kReceiptLifetime);
  return {{"productId", productId}, {"transactionId", transactionId}, {"receipt", receipt}};
}

nlohmann::json PurchaseEndpoints::redeem(const BackendCall& call) {
  const auto receipt = call.body.string("receipt", kMaxReceiptBytes);
  const auto fields = readReceipt(parts_.tokens, receipt);
  if (!fields) invalidReceipt();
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
