#pragma once
// The wallet service's endpoints and where the game finds the service. Paths and field names
// are the peer's and are spelled exactly as it expects ("deposite", "WiningLevel", ...).
#include <string>
#include <string_view>

namespace quorvana {

class World;

namespace wallet {
inline constexpr const char* API_URL_Login = "/api/Login";
inline constexpr const char* API_URL_newPlayer = "/api/newPlayer";
inline constexpr const char* API_URL_getbalance = "/api/getbalance";
inline constexpr const char* API_URL_deposite = "/api/deposite";
inline constexpr const char* API_URL_withdraw = "/api/withdraw";
inline constexpr const char* API_URL_transferbalance = "/api/transferbalance";
inline constexpr const char* twoplayergameapi = "/api/TwoPlayer";
inline constexpr const char* fourplayergameapi = "/api/FourPlayer";
inline constexpr const char* privateroomplayerapi = "/api/TeamPlayer";
inline constexpr const char* leavegameapi = "/api/leavelevel";
inline constexpr const char* wingameapi = "/api/WiningLevel";
inline constexpr const char* shophistoryapi = "/api/ShopHistory";

// The registration form's referral field: its name ends with a blank, which the service expects.
inline constexpr const char* referralField = "usereferalcode ";
}  // namespace wallet

// Where this device's wallet service is: scheme, host and port, no trailing slash. A world
// holds its own (the game points it at the service it starts); unset, it is the deployment
// setting QUORVANA_WALLET_URL, else http://127.0.0.1:81.
struct WalletSettings {
  std::string baseUrl;
};

std::string walletBaseUrl(World& world);
void setWalletBaseUrl(World& world, std::string baseUrl);
// Base URL + `path`.
std::string walletUrl(World& world, std::string_view path);

}  // namespace quorvana
