#pragma once
// A backend in memory for the online tests: accounts shared by every device of a test (custom
// ids, e-mail accounts, user data, atomic coin changes, display names, service tokens), one
// client per device. A request takes effect when its answer is delivered, so a delayed answer
// is a slow request; faults make the next calls of an operation fail, with or without an answer.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/BackendService.h"

namespace quorvana {
class World;
}

namespace quorvana::testing {

struct FakeAccounts {
  std::map<std::string, UserData> data;          // account id -> user data
  std::map<std::string, std::string> customIds;  // custom id -> account id
  struct EmailAccount {
    std::string password, account;
  };
  std::map<std::string, EmailAccount> emails;
  std::map<std::string, std::string> displayNames;
  struct Device {
    std::string account, deviceId;
  };
  std::map<std::string, Device> deviceTokens;  // token -> whose
  std::map<std::string, std::string> socialUsers;  // social user id -> account (tokens are "token-" + user id)
  int created = 0;
  int devicesIssued = 0;
  std::string newAccount();
};

class FakeBackend : public BackendService {
 public:
  FakeBackend(World& world, std::shared_ptr<FakeAccounts> accounts);

  // The next `times` calls of `op` fail: with no answer at all (`transport`) or refused.
  void failNext(const std::string& op, int times, bool transport, std::string message = "no answer");
  // Every call made before the world's clock reaches `time` finds no answer (a server away).
  void unreachableUntil(double time) { unreachableUntil_ = time; }
  // Answers of `op` (and their effect) arrive `seconds` of the world's time later.
  void delay(const std::string& op, double seconds) { delays_[op] = seconds; }
  // Logs in directly (tests that start with a logged-in account).
  void useAccount(const std::string& account) { account_ = account; }

  std::vector<std::string> calls;  // operation names in call order
  const std::shared_ptr<FakeAccounts>& accounts() const { return accounts_; }

  void getUserData(const std::string& accountId, std::function<void(BackendResult, std::optional<UserData>)> done) override;
  void updateUserData(const UserData& changes, std::function<void(BackendResult)> done) override;
  void loginWithCustomId(const std::string& customId, bool createAccount, LoginDone done) override;
  void loginWithEmail(const std::string& email, const std::string& password, LoginDone done) override;
  void registerUser(const std::string& email, const std::string& password, LoginDone done) override;
  void loginWithDeviceToken(const std::string& deviceToken, LoginDone done) override;
  void setDeviceId(const std::string& deviceId) override { deviceId_ = deviceId; }
  void logout(std::function<void(BackendResult)> done) override;
  void sendRecoveryEmail(const std::string& email, std::function<void(BackendResult)> done) override;
  void setDisplayName(const std::string& name, std::function<void(BackendResult)> done) override;
  void addCoins(int amount, std::function<void(BackendResult, int coins)> done) override;
  // The rewards the server pays once per account: "link" 15000, "share" 50.
  void claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done) override;
  void getServiceToken(const std::string& service, std::function<void(BackendResult, std::string token)> done) override;
  void loginWithSocialToken(const std::string& accessToken, bool createAccount, LoginDone done) override;
  void linkSocialAccount(const std::string& accessToken, bool forceLink, std::function<void(BackendResult)> done) override;
  std::string loggedInAccount() const override { return account_; }

 private:
  struct Fault {
    int times = 0;
    bool transport = false;
    std::string message;
  };
  // Runs `effect` (which answers) when the answer of `op` is due, or answers `failed` with the
  // fault's result.
  void answer(const std::string& op, std::function<void()> effect, std::function<void(BackendResult)> failed);
  void deliverAt(double due, std::function<void()> call);
  // A login of account_ answered: with a device id, the device's (new) device token.
  LoginResult loggedIn(bool created);
  // As the server does at a login: an account that never played gets its first values.
  void giveStartValues(bool social);

  World& world_;
  std::shared_ptr<FakeAccounts> accounts_;
  std::string account_;
  std::string deviceId_;
  std::map<std::string, Fault> faults_;
  std::map<std::string, double> delays_;
  double unreachableUntil_ = 0.0;
};

}  // namespace quorvana::testing
