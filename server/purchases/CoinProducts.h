#pragma once
// The coin packs the store sells: product id and the coins a redeemed receipt grants. The
// server's table is the only one that counts; a client's amounts are for display.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvana::server {

struct CoinProduct {
  std::string_view productId;
  std::int64_t coins;
};

inline constexpr CoinProduct kCoinProducts[] = {
    {"pool_5000_coins", 5000},   {"pool_10000_coins", 10000},   {"pool_25000_coins", 25000},
    {"pool_75000_coins", 75000}, {"pool_200000_coins", 200000},
};

inline std::optional<CoinProduct> coinProduct(std::string_view productId) {
  for (const auto& product : kCoinProducts)
    if (product.productId == productId) return product;
  return std::nullopt;
}

}  // namespace quorvana::server
