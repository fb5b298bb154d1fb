// The store's reading of a receipt: nothing but what this server signed is taken, and what it
// signs reads back as the same three fields. The input is tried as a receipt, and its first
// bytes as the fields of one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/purchases/Receipt.h"

using namespace quorvana::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ServiceTokens tokens(std::string(32, 'k'));
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (readReceipt(tokens, text)) std::abort();  // a forgery this short-lived input could not make

  // Fields without blanks or line breaks, cut from the input at its first two bytes' counts.
  if (size < 2) return 0;
  const std::string_view rest = text.substr(2);
  const std::size_t a = std::min<std::size_t>(data[0] % 40, rest.size());
  const std::size_t b = std::min<std::size_t>(data[1] % 40, rest.size() - a);
  const Receipt receipt{std::string(rest.substr(0, a)), std::string(rest.substr(a, b)),
                        std::string(rest.substr(a + b, 40))};
  for (const auto& field : {receipt.accountId, receipt.productId, receipt.transactionId}) {
    if (field.find_first_of(" \n") != std::string::npos) return 0;
  }
  const auto back = readReceipt(tokens, issueReceipt(tokens, receipt, std::chrono::hours(1)));
  if (!back || back->accountId != receipt.accountId || back->productId != receipt.productId ||
      back->transactionId != receipt.transactionId) {
    std::abort();
  }
  return 0;
}
