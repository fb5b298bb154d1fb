#pragma once
// The hosted backend as the game sees it: accounts, per-user key/value data, friends, tokens.
// Replies arrive later, on the world's main thread (never inside the call). The account
// operations have refusing defaults, so a stand-in implements only what its tests use.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvana {

using UserData = std::map<std::string, std::string>;

// A key's value with its version: every write of the key raises it; 0 means no such key.
struct VersionedValue {
  std::string value;
  long long version = 0;
};
using VersionedData = std::map<std::string, VersionedValue>;
using ExpectedVersions = std::map<std::string, long long>;

struct BackendResult {
  bool ok = false;
  std::string error;      // the service's message when !ok
  std::string code;       // the service's stable error code ("invalid_credentials"), when it gave one
  bool transport = false; // no answer at all: worth retrying later
};

struct LoginResult {
  std::string accountId;
  bool newlyCreated = false;
  std::string socialUserId;  // for the social-network login
  // E-mail logins and registrations of a device that named itself (setDeviceId): the token
  // that logs this device in later without the password. A secret: kept sealed, never logged.
  std::string deviceToken;
};

// A coin change that carries a transaction id: `applied` is false when the id was applied
// before (the balance is then the current one, unchanged).
struct CoinChange {
  int coins = 0;
  bool applied = false;
};

// A fortune wheel spin as the server drew and booked it.
struct WheelSpin {
  int sector = 0;
  int prize = 0;
  int price = 0;  // 0 for a free spin
  int coins = 0;  // the balance after the spin
  long long lastFreeUtcTicks = 0;  // the last free spin (100-ns ticks since 0001-01-01, UTC)
};

// A chat or emoji pack bought at the server's price.
struct PackPurchase {
  int coins = 0;       // the balance after
  std::string owned;   // the account's owned list of that shop after
};

// A store receipt for one purchase of a product, signed by the server.
struct StoreReceipt {
  std::string productId;
  std::string transactionId;
  std::string receipt;
};

struct FriendEntry {
  std::string accountId;
  std::string displayName;
};

class BackendService {
 public:
  virtual ~BackendService() = default;

  // The public user data of any account (all keys).
  virtual void getUserData(const std::string& accountId,
                           std::function<void(BackendResult, std::optional<UserData>)> done) = 0;
  // Writes `changes` into the logged-in account's data with public read permission.
  virtual void updateUserData(const UserData& changes, std::function<void(BackendResult)> done) = 0;
  // A read-modify-write: the logged-in account's `keys` with their versions (absent keys have
  // version 0), then a write that goes through only while every key of `expected` still has
  // that version; otherwise it is refused with the code "version_conflict" and nothing is
  // written, and the caller reads again.
  virtual void getOwnDataVersions(const std::vector<std::string>& keys, std::function<void(BackendResult, VersionedData)> done);
  virtual void updateUserDataIf(const UserData& changes, const ExpectedVersions& expected,
                                std::function<void(BackendResult)> done);

  using LoginDone = std::function<void(BackendResult, LoginResult)>;
  virtual void loginWithCustomId(const std::string& customId, bool createAccount, LoginDone done);
  virtual void loginWithEmail(const std::string& email, const std::string& password, LoginDone done);
  // The automatic login of an e-mail account: the device token an earlier login answered.
  // Refused with the code "invalid_device_token" once the account's sessions were revoked.
  virtual void loginWithDeviceToken(const std::string& deviceToken, LoginDone done);
  // Names this device (a random id of its own, not a secret) in later e-mail logins.
  virtual void setDeviceId(const std::string& /*deviceId*/) {}
  // Ends the session on the server: every session of the account and this device's device
  // token are void afterwards. The backend forgets the session whatever the answer.
  virtual void logout(std::function<void(BackendResult)> done);
  // `handler` runs (on the main thread) when the server refuses the session a call carried:
  // it was revoked by a logout on another device, a password change or a reset. That call
  // answers a failure worth retrying (code "session_ended") once the game has logged in again.
  virtual void onSessionEnded(std::function<void()> /*handler*/) {}
  virtual void registerUser(const std::string& email, const std::string& password, LoginDone done);
  virtual void loginWithSocialToken(const std::string& accessToken, bool createAccount, LoginDone done);
  virtual void linkSocialAccount(const std::string& accessToken, bool forceLink, std::function<void(BackendResult)> done);
  virtual void sendRecoveryEmail(const std::string& email, std::function<void(BackendResult)> done);
  virtual void setDisplayName(const std::string& name, std::function<void(BackendResult)> done);
  // Changes the logged-in account's coins by `amount` atomically; answers the new balance.
  virtual void addCoins(int amount, std::function<void(BackendResult, int coins)> done);
  // The same, applied at most once per `transactionId` (letters, digits, '_', '-', '.').
  virtual void addCoinsOnce(int amount, const std::string& transactionId, std::function<void(BackendResult, CoinChange)> done);
  // The store's payment step for a product: a signed receipt naming the logged-in account.
  virtual void storePurchase(const std::string& productId, std::function<void(BackendResult, StoreReceipt)> done);
  // The coins of a receipt, granted at most once per receipt (code "invalid_receipt" for one
  // the server did not sign, "receipt_not_yours" for another account's).
  virtual void redeemReceipt(const std::string& receipt, std::function<void(BackendResult, CoinChange)> done);
  // A reward the server pays once: "share", "link" (a guest linked to the social network) or
  // "video" for the rewarded view `proof` (the ad network's signature of it is fetched and
  // shown to the server). Refused with a code when it was paid already or is not due.
  virtual void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done);
  // A wheel spin the server draws and books: free (refused with "free_spin_not_due" before its
  // time) or paid.
  virtual void spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done);
  // Pack `index` of the shop `pack` ("Chats" or "Emoji"), bought at the server's price.
  virtual void buyPack(const std::string& pack, int index, std::function<void(BackendResult, PackPurchase)> done);
  virtual void getFriends(std::function<void(BackendResult, std::vector<FriendEntry>)> done);
  virtual void addFriend(const std::string& accountId, std::function<void(BackendResult)> done);
  virtual void removeFriend(const std::string& accountId, std::function<void(BackendResult)> done);
  // A token for "rooms" or "chat" naming the logged-in account.
  virtual void getServiceToken(const std::string& service, std::function<void(BackendResult, std::string token)> done);
  // The logged-in account, empty before a login.
  virtual std::string loggedInAccount() const { return {}; }
  // A call of the match records (docs/protocol.md, "Match records"): `path` is one of
  // /backend/matches/..., `body` and the reply are JSON text.
  virtual void matchRecords(const std::string& path, const std::string& body, std::function<void(BackendResult, std::string reply)> done);
};

}  // namespace quorvana
