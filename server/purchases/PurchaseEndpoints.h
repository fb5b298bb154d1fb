#pragma once
// The store of quorvana-server. Its stand-in (only with --store-standin): the purchase step of the platform's payment dialog
// answers a receipt signed with the server's key (HMAC-SHA256, as session tokens are), and the
// game redeems a receipt for its coins. The grant is the backend's once-only coin change tagged
// with the receipt's transaction id, so a receipt delivered any number of times grants once, and
// a receipt the server did not sign, or signed for another account, grants nothing.

#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"

namespace quorvana::server {

// Receipts stay redeemable for a year: an unfinished purchase comes back at a later start.
constexpr std::chrono::seconds kReceiptLifetime{365 * 24 * 3600};

class PurchaseEndpoints {
 public:
  explicit PurchaseEndpoints(BackendParts& parts) : parts_(parts) {}

  // {productId} -> {productId, transactionId, receipt}. Charges nothing: it stands for the
  // payment the platform's store takes.
  nlohmann::json purchase(const BackendCall& call);
  // {receipt} -> {coins, applied, productId, transactionId}.
  nlohmann::json redeem(const BackendCall& call);
  // A chat or emoji pack bought with coins at the server's price, booked with the owned list:
  // {pack: "Chats"|"Emoji", index} -> {coins, applied, pack, index, owned}.
  nlohmann::json buyPack(const BackendCall& call);

 private:
  BackendParts& parts_;
};

}  // namespace quorvana::server
