/*
 * Sells coins through signed receipts and spends coins on chat and emoji packs. A purchase signs
 * account, product and a fresh transaction id into a receipt and stores nothing; redeeming reads
 * those fields back, takes the amount from the coin table and books it. Buying a pack reads the
 * owned list with its version, then books the price and the longer list together, starting over if
 * the list changed in between. Refusals leave as ApiError.
 */
#include "server/purchases/PurchaseEndpoints.h"

#include <sodium.h>

#include <climits>
#include <tuple>
#include <vector>

#include "server/backend/InputRules.h"

#include "server/backend/PlayerDataEndpoints.h"
#include "server/purchases/CoinProducts.h"
#include "server/purchases/Receipt.h"

namespace quorvana::server {
namespace {

constexpr std::size_t kMaxReceiptBytes = 1024;

// 16 random bytes become 32 hex digits, and the buffer has one more place for the terminating
// zero. Hex holds no blank, which the receipt's blank-separated form relies on.
std::string newTransactionId() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// How often buyPack reads the list again after a version conflict before it gives up.
constexpr int kPackAttempts = 20;

// The shops' prices by pack index; nullopt for an unknown shop.
std::optional<std::vector<std::int64_t>> packPrices(const std::string& shop) {
  // A pack's index is its position here, and that index is what the owned list stores: reordering
  // or inserting prices would change which packs accounts own.
  if (shop == "Chats") return std::vector<std::int64_t>{1000, 5000, 10000, 50000, 100000, 250000};
  if (shop == "Emoji") return std::vector<std::int64_t>{1000, 5000, 10000, 50000, 100000};
  return std::nullopt;
}

// Declared noreturn because redeem dereferences its optionals right after the checks that call
// this.
[[noreturn]] void invalidReceipt() {
  throw ApiError{400, "invalid_receipt", "The receipt is not one this store issued", {}};
}

}  // namespace

nlohmann::json PurchaseEndpoints::purchase(const BackendCall& call) {
  if (!parts_.storeStandIn) {
    throw ApiError{403, "store_unavailable", "This server runs no store stand-in: pay through the platform's store", {}};
  }
  const auto productId = call.body.string("productId", 64);
  if (!coinProduct(productId)) throw ApiError{404, "unknown_product", "The store sells no product " + productId, {}};
  const std::string transactionId = newTransactionId();
  const std::string receipt = issueReceipt(parts_.tokens, {call.accountId, productId, transactionId}, kReceiptLifetime);
  return {{"productId", productId}, {"transactionId", transactionId}, {"receipt", receipt}};
}

// The coins come from the table as it stands at redeeming, not from the receipt: a product taken
// out of the table makes its receipts invalid.
nlohmann::json PurchaseEndpoints::redeem(const BackendCall& call) {
  const auto receipt = call.body.string("receipt", kMaxReceiptBytes);
  const auto fields = readReceipt(parts_.tokens, receipt);
  if (!fields) invalidReceipt();
  const auto product = coinProduct(fields->productId);
  if (!product) invalidReceipt();
  if (fields->accountId != call.accountId) {
    throw ApiError{403, "receipt_not_yours", "The receipt belongs to another account", {}};
  }
  // The tag is built from the transaction id alone, so a receipt sent again carries the same tag.
  Booking grant{call.accountId, "purchase", fields->transactionId, "receipt:" + fields->transactionId};
  grant.amount = product->coins;
  auto reply = coinChangeReply(parts_.store->book(grant));
  reply["productId"] = fields->productId;
  reply["transactionId"] = fields->transactionId;
  return reply;
}

nlohmann::json PurchaseEndpoints::buyPack(const BackendCall& call) {
  const auto shop = call.body.string("pack", 16);
  const auto prices = packPrices(shop);
  if (!prices) badField("pack", "must be \"Chats\" or \"Emoji\"");
  // The upper bound follows the shop's own list: 0 to 5 for Chats, 0 to 4 for Emoji.
  const auto index = call.body.integer("index", 0, static_cast<std::int64_t>(prices->size()) - 1);
  const std::int64_t price = (*prices)[static_cast<std::size_t>(index)];
  // The quotes delimit the number, so looking for '1' would not match inside '10'.
  const std::string marker = "'" + std::to_string(index) + "'";
  for (int attempt = 0; attempt < kPackAttempts; ++attempt) {
    std::string owned;
    // Without an entry the list stays empty and the version 0, and both go into the booking as
    // they are.
    std::int64_t version = 0;
    for (const auto& entry : parts_.store->userData(call.accountId, true, {shop}))
      if (entry.key == shop) std::tie(owned, version) = std::pair{entry.value, entry.version};
    if (owned.find(marker) != std::string::npos) {
      throw ApiError{409, "pack_owned", "The account owns this pack already", {}};
    }
    Booking buy{call.accountId, "shop", shop + ":" + std::to_string(index)};
    buy.amount = -price;
    buy.minValue = 0;  // a pack is never bought on credit
    buy.values = {{shop, owned + ";" + marker, DataPermission::Public, 0}};
    buy.expected = {{shop, version}};  // bought meanwhile on another device: read again
    const auto booked = parts_.store->book(buy);
    // The next round reads the list afresh and checks ownership again, so a pack bought meanwhile
    // ends as pack_owned, not as a second charge.
    if (booked.outcome == IntegerChange::Conflict) continue;
    if (booked.outcome == IntegerChange::OutOfRange) {
      throw ApiError{409, "coins_short", "The pack costs " + std::to_string(price) + " coins", {}};
    }
    auto reply = coinChangeReply(booked);
    reply["pack"] = shop;
    reply["index"] = index;
    reply["owned"] = owned + ";" + marker;
    return reply;
  }
  throw ApiError{409, "version_conflict", "The pack list was changed meanwhile; try again", {}};
}

}  // namespace quorvana::server
