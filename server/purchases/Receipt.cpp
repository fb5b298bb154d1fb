/*
 * Packs a receipt's three fields into one token subject, joined by blanks, and takes them apart
 * again once the token service has verified the text.
 */
#include "server/purchases/Receipt.h"

namespace quorvana::server {

namespace {

// Issuing and verifying must name the same audience; changing it makes receipts already handed out
// unreadable.
constexpr const char* kReceiptAudience = "receipt";

}  // namespace

std::string issueReceipt(const ServiceTokens& tokens, const Receipt& receipt, std::chrono::seconds lifetime) {
  return tokens.issue(kReceiptAudience, receipt.accountId + " " + receipt.productId + " " + receipt.transactionId,
                      lifetime);
}

std::optional<Receipt> readReceipt(const ServiceTokens& tokens, std::string_view text) {
  const auto subject = tokens.verify(kReceiptAudience, text);
  if (!subject) return std::nullopt;
  const auto first = subject->find(' ');
  // Without a first blank the search must not go on: npos + 1 wraps to 0.
  const auto second = first == std::string::npos ? first : subject->find(' ', first + 1);
  // Exactly two blanks are accepted. In "a1 pool_5000_coins ff" they stand at 2 and 18, so the
  // product is the 15 characters from 3.
  if (second == std::string::npos || subject->find(' ', second + 1) != std::string::npos) return std::nullopt;
  return Receipt{subject->substr(0, first), subject->substr(first + 1, second - first - 1), subject->substr(second + 1)};
}

}  // namespace quorvana::server
