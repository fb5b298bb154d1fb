#pragma once
// The store's receipts: "ACCOUNT PRODUCT TRANSACTION" (none of the three holds a blank) signed
// with the server's key for the audience "receipt", as session tokens are.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "server/common/ServiceTokens.h"

namespace quorvana::server {

struct Receipt {
  std::string accountId, productId, transactionId;
};

// A receipt for `receipt`'s fields, redeemable for `lifetime`.
std::string issueReceipt(const ServiceTokens& tokens, const Receipt& receipt, std::chrono::seconds lifetime);

// The fields of a receipt this server signed and that has not expired; nullopt for anything
// else (forged, expired, another audience, not three fields).
std::optional<Receipt> readReceipt(const ServiceTokens& tokens, std::string_view text);

}  // namespace quorvana::server
