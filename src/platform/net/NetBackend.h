/*
 * Declares the request methods of a backend client, which hand their outcome to a callback instead
 * of returning it. The private helpers have matching shapes: call() takes a path, a JSON text and
 * a callback for the parsed reply, while login() and changeCoins() take the same first two
 * arguments and end in the typed callbacks of the public login and coin methods. Session, account
 * and device id are plain strings held by the object, so one NetBackend stands for one logged-in
 * account at a time.
 */
#pragma once
// The backend of quorvana-server over HTTP + JSON (docs/protocol.md, "Backend"). It keeps the
// session token of the last login and sends it with every later call; replies reach the world
// at its next frame.
#include <memory>
#include <string>

#include "platform/net/HttpTransport.h"
#include "platform/services/BackendService.h"

namespace quorvana {

class NetBackend : public BackendService {
 public:
  // `serverUrl`: "http://host:port" of quorvana-server.
  NetBackend(NetLoop& loop, World& world, std::string serverUrl);

  // The UserData is optional, so a callback has to check it as well as the result before reading
  // it.
  void getUserData(const std::string& accountId, std::function<void(BackendResult, std::optional<UserData>)> done) override;
  void updateUserData(const UserData& changes, std::function<void(BackendResult)> done) override;
  void getOwnDataVersions(const std::vector<std::string>& keys, std::function<void(BackendResult, VersionedData)> done) override;
  void updateUserDataIf(const UserData& changes, const ExpectedVersions& expected,
                        std::function<void(BackendResult)> done) override;
  void loginWithCustomId(const std::string& customId, bool createAccount, LoginDone done) override;
  void loginWithEmail(const std::string& email, const std::string& password, LoginDone done) override;
  void registerUser(const std::string& email, const std::string& password, LoginDone done) override;
  void loginWithDeviceToken(const std::string& deviceToken, LoginDone done) override;
  // Stores the id without any request; a later call replaces it, and it is empty until first set.
  void setDeviceId(const std::string& deviceId) override { deviceId_ = deviceId; }
  void logout(std::function<void(BackendResult)> done) override;
  // One handler is held, so a second registration replaces the first. Whatever the handler
  // captures has to stay valid while it is held here.
  void onSessionEnded(std::function<void()> handler) override { sessionEnded_ = std::move(handler); }
  void loginWithSocialToken(const std::string& accessToken, bool createAccount, LoginDone done) override;
  void linkSocialAccount(const std::string& accessToken, bool forceLink, std::function<void(BackendResult)> done) override;
  void sendRecoveryEmail(const std::string& email, std::function<void(BackendResult)> done) override;
  void setDisplayName(const std::string& name, std::function<void(BackendResult)> done) override;
  void addCoins(int amount, std::function<void(BackendResult, int coins)> done) override;
  void addCoinsOnce(int amount, const std::string& transactionId, std::function<void(BackendResult, CoinChange)> done) override;
  void storePurchase(const std::string& productId, std::function<void(BackendResult, StoreReceipt)> done) override;
  void redeemReceipt(const std::string& receipt, std::function<void(BackendResult, CoinChange)> done) override;
  void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done) override;
  void spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done) override;
  void buyPack(const std::string& pack, int index, std::function<void(BackendResult, PackPurchase)> done) override;
  void getFriends(std::function<void(BackendResult, std::vector<FriendEntry>)> done) override;
  void addFriend(const std::string& accountId, std::function<void(BackendResult)> done) override;
  void removeFriend(const std::string& accountId, std::function<void(BackendResult)> done) override;
  void getServiceToken(const std::string& service, std::function<void(BackendResult, std::string token)> done) override;
  void matchRecords(const std::string& path, const std::string& body, std::function<void(BackendResult, std::string)> done) override;
  // Returns a copy, which is empty as long as no account is stored.
  std::string loggedInAccount() const override { return account_; }

 private:
  // Incomplete in this header; that is enough because call() passes it by const reference.
  struct Reply;
  // POSTs `body` (a JSON text) to `path`; `done` gets the parsed reply or the failure.
  void call(const std::string& path, std::string body, std::function<void(BackendResult, const Reply&)> done);
  void login(const std::string& path, std::string body, LoginDone done);
  // The callback type is that of addCoinsOnce(), redeemReceipt() and claimReward(), whereas
  // addCoins() reports a plain int.
  void changeCoins(const std::string& path, std::string body, std::function<void(BackendResult, CoinChange)> done);

  HttpTransport http_;
  std::string server_;
  std::string session_;
  std::string account_;
  std::string deviceId_;
  // Empty until onSessionEnded() is called; it has to be tested before use, as calling an empty
  // std::function throws.
  std::function<void()> sessionEnded_;
};

}  // namespace quorvana
