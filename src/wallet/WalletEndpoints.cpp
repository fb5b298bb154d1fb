/*
 * Works out the service address anew on each call, so a changed setting takes effect with the next
 * request. Trailing slashes are dropped because the endpoint paths begin with one.
 */
#include "wallet/WalletEndpoints.h"

#include "platform/core/World.h"
#include "state/StaticStrings.h"

namespace quorvana {

std::string walletBaseUrl(World& world) {
  const std::string& own = world.single<WalletSettings>().baseUrl;
  std::string url = own.empty() ? serviceSetting("WALLET_URL", "http://127.0.0.1:81") : own;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

void setWalletBaseUrl(World& world, std::string baseUrl) { world.single<WalletSettings>().baseUrl = std::move(baseUrl); }

std::string walletUrl(World& world, std::string_view path) { return walletBaseUrl(world) + std::string(path); }

}  // namespace quorvana
