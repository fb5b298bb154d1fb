/*
 * Answers the game's backend calls from accounts held in memory, with delays, outages and refusals
 * that a test can order. Except for logout, calls go through answer, which notes the name, chooses
 * between the effect and a failure, and hands the choice to deliverAt to run on the world's clock.
 * The accounts sit in a FakeAccounts that several backends can share, like devices of one server,
 * while the logged-in account belongs to each backend. A login has to be delivered before calls
 * that work on the current account.
 */
#include "online/FakeBackend.h"

#include <cstdio>

#include "platform/core/World.h"
#include "state/MyPlayerData.h"

namespace quorvana::testing {

// Ids are a counter written as 16 hex digits, so the first is 000000000000A001; the buffer has one
// byte more for the closing zero.
std::string FakeAccounts::newAccount() {
  char id[17];
  std::snprintf(id, sizeof id, "%016X", 0xA000u + static_cast<unsigned>(++created));
  // Naming the key is enough to create an empty record, which lets getUserData find the account.
  data[id];
  displayNames[id] = id;
  return id;
}

FakeBackend::FakeBackend(World& world, std::shared_ptr<FakeAccounts> accounts) : world_(world), accounts_(std::move(accounts)) {}

// A new fault replaces one still pending for the same call. With transport set it looks like a
// lost connection, otherwise like a refusal by the server.
void FakeBackend::failNext(const std::string& op, int times, bool transport, std::string message) {
  faults_[op] = Fault{times, transport, std::move(message)};
}

void FakeBackend::deliverAt(double due, std::function<void()> call) {
  // Posted again each frame until due: the world's clock only moves between frames.
  World* home = &world_;
  world_.post([this, home, due, call = std::move(call)]() mutable {
    // The clock is a sum of frame times and can end a hair short: ten frames of 0.1 give slightly
    // less than 1.0. Without the margin such a call would come a frame late.
    if (home->time() + 1e-9 >= due)
      call();
    else
      deliverAt(due, std::move(call));
  });
}

// The name is noted before anything can fail, so calls also counts tries that got no answer. An
// outage is looked at first and returns early, so it uses up none of the faults from failNext.
void FakeBackend::answer(const std::string& op, std::function<void()> effect, std::function<void(BackendResult)> failed) {
  calls.push_back(op);
  // The delay holds for failures as well. count() comes first so that asking does not add an entry
  // to delays_.
  const double due = world_.time() + (delays_.count(op) ? delays_[op] : 0.0);
  if (world_.time() < unreachableUntil_) {
    deliverAt(due, [failed] { failed({false, "connect: Connection refused", "", true}); });
    return;
  }
  if (auto it = faults_.find(op); it != faults_.end() && it->second.times > 0) {
    // Used up when the call is made and not when it is answered: with one fault set, two calls in
    // the same frame give one failure and one success.
    --it->second.times;
    // A lost connection carries no error code, since no server answered; a refusal carries the
    // code refused.
    BackendResult result{false, it->second.message, it->second.transport ? "" : "refused", it->second.transport};
    deliverAt(due, [failed, result] { failed(result); });
    return;
  }
  deliverAt(due, std::move(effect));
}

void FakeBackend::getUserData(const std::string& accountId, std::function<void(BackendResult, std::optional<UserData>)> done) {
  // The record is looked up at delivery, so it includes writes that were delivered before this
  // one.
  answer("getUserData", [this, accountId, done] {
    auto it = accounts_->data.find(accountId);
    if (it == accounts_->data.end()) {
      done({false, "User not found", "account_not_found"}, std::nullopt);
      return;
    }
    done({true}, it->second);
  }, [done](BackendResult r) { done(r, std::nullopt); });
}

void FakeBackend::giveStartValues(bool social) {
  UserData& data = accounts_->data[account_];
  // The key marks a record that already has its start values. emplace also keeps any value already
  // there, so a repeated login resets nothing.
  if (data.count(MyPlayerData::TitleFirstLoginKey)) return;
  for (const auto& [key, value] : MyPlayerData::InitialUserData(social)) data.emplace(key, value);
}

void FakeBackend::updateUserData(const UserData& changes, std::function<void(BackendResult)> done) {
  // The account is fixed when the call is made, so a logout or another login before delivery can't
  // send the changes to a different record.
  answer("updateUserData", [this, changes, done, account = account_] {
    // As the server: a value only it writes refuses the whole call.
    for (const auto& [key, value] : changes)
      if (MyPlayerData::serverKept(key)) {
        if (done) done({false, "Only the server changes \"" + key + "\"", "server_only"});
        return;
      }
    for (const auto& [key, value] : changes) accounts_->data[account][key] = value;
    if (done) done({true});
  }, [done](BackendResult r) { if (done) done(r); });
}

void FakeBackend::loginWithCustomId(const std::string& customId, bool createAccount, LoginDone done) {
  answer("loginWithCustomId", [this, customId, createAccount, done] {
    LoginResult login;
    auto it = accounts_->customIds.find(customId);
    if (it == accounts_->customIds.end()) {
      // Without createAccount an unknown id fails here, and account_ keeps the value it had.
      if (!createAccount) {
        done({false, "no account", "account_not_found"}, {});
        return;
      }
      accounts_->customIds[customId] = accounts_->newAccount();
      login.newlyCreated = true;
    }
    login.accountId = accounts_->customIds[customId];
    account_ = login.accountId;
    giveStartValues(false);
    done({true}, login);
  }, [done](BackendResult r) { done(r, {}); });
}

void FakeBackend::loginWithEmail(const std::string& email, const std::string& password, LoginDone done) {
  answer("loginWithEmail", [this, email, password, done] {
    auto it = accounts_->emails.find(email);
    // An unknown address and a wrong password get the same answer, so a caller can't tell them
    // apart.
    if (it == accounts_->emails.end() || it->second.password != password) {
      done({false, "The e-mail address or the password is wrong", "invalid_credentials"}, {});
      return;
    }
    account_ = it->second.account;
    done({true}, loggedIn(false));
  }, [done](BackendResult r) { done(r, {}); });
}

void FakeBackend::registerUser(const std::string& email, const std::string& password, LoginDone done) {
  answer("registerUser", [this, email, password, done] {
    if (accounts_->emails.count(email)) {
      done({false, "This e-mail address is already registered", "email_taken"}, {});
      return;
    }
    // account_ is set before loggedIn, which takes the account for the start values and the device
    // token from it.
    account_ = accounts_->newAccount();
    accounts_->emails[email] = {password, account_};
    done({true}, loggedIn(true));
  }, [done](BackendResult r) { done(r, {}); });
}

LoginResult FakeBackend::loggedIn(bool created) {
  giveStartValues(false);
  LoginResult login{account_, created, {}, {}};
  // A backend without a device id gets no token, so it can't log in by token later.
  if (deviceId_.empty()) return login;
  // A device holds one token for an account: the old one goes before the new one is added, or the
  // new one would be removed with it. The number comes from a counter that only rises, so a
  // removed token is not issued again.
  std::erase_if(accounts_->deviceTokens, [&](const auto& entry) {
    return entry.second.account == account_ && entry.second.deviceId == deviceId_;
  });
  login.deviceToken = "device-token-" + std::to_string(++accounts_->devicesIssued);
  accounts_->deviceTokens[login.deviceToken] = {account_, deviceId_};
  return login;
}

// The token stays valid and no new one is handed out, so the same token can log in again until a
// logout or a new login on that device removes it.
void FakeBackend::loginWithDeviceToken(const std::string& deviceToken, LoginDone done) {
  answer("loginWithDeviceToken", [this, deviceToken, done] {
    auto it = accounts_->deviceTokens.find(deviceToken);
    if (it == accounts_->deviceTokens.end()) {
      done({false, "This device is no longer logged in", "invalid_device_token"}, {});
      return;
    }
    account_ = it->second.account;
    giveStartValues(false);
    done({true}, LoginResult{account_, false, {}, {}});
  }, [done](BackendResult r) { done(r, {}); });
}

// Does not go through answer: it succeeds during an outage too, takes no delay or fault, and calls
// done before it returns.
void FakeBackend::logout(std::function<void(BackendResult)> done) {
  calls.push_back("logout");
  std::erase_if(accounts_->deviceTokens, [&](const auto& entry) {
    return entry.second.account == account_ && entry.second.deviceId == deviceId_;
  });
  // Cleared after the tokens are removed, because the filter above compares with account_.
  account_.clear();
  if (done) done({true});
}

void FakeBackend::sendRecoveryEmail(const std::string& email, std::function<void(BackendResult)> done) {
  answer("sendRecoveryEmail", [this, email, done] {
    done(accounts_->emails.count(email) ? BackendResult{true} : BackendResult{false, "no such account", "not_found"});
  }, done);
}

void FakeBackend::setDisplayName(const std::string& name, std::function<void(BackendResult)> done) {
  answer("setDisplayName", [this, name, done, account = account_] {
    accounts_->displayNames[account] = name;
    if (done) done({true});
  }, [done](BackendResult r) { if (done) done(r); });
}

void FakeBackend::addCoins(int amount, std::function<void(BackendResult, int)> done) {
  answer("addCoins", [this, amount, done, account = account_] {
    UserData& data = accounts_->data[account];
    auto it = data.find("Coins");
    // An account without start values has no coins entry, and stoi needs a number to read, so this
    // is answered before the sum.
    if (it == data.end()) {
      done({false, "no coins", "coins_missing"}, 0);
      return;
    }
    const int coins = std::stoi(it->second) + amount;
    it->second = std::to_string(coins);
    done({true}, coins);
  }, [done](BackendResult r) { done(r, 0); });
}

void FakeBackend::claimReward(const std::string& kind, const std::string&, std::function<void(BackendResult, CoinChange)> done) {
  answer("claimReward", [this, kind, done, account = account_] {
    UserData& data = accounts_->data[account];
    auto it = data.find("Coins");
    if (it == data.end()) return done({false, "no coins", "coins_missing"}, {});
    // The claim is marked in the player's own record, and emplace reports true only the first
    // time. A link claim at 500 coins gives 15500; a second one leaves 15500 and reports false. A
    // kind other than link or share pays 0 but is marked as well.
    const bool first = data.emplace("reward:" + kind, "1").second;
    const int coins = std::stoi(it->second) + (first ? (kind == "link" ? 15000 : kind == "share" ? 50 : 0) : 0);
    it->second = std::to_string(coins);
    done({true}, CoinChange{coins, first});
  }, [done](BackendResult r) { done(r, {}); });
}

void FakeBackend::getServiceToken(const std::string& service, std::function<void(BackendResult, std::string)> done) {
  // account_ is read at delivery here, so the token names whoever is logged in by then and not at
  // the time of the call.
  answer("getServiceToken", [this, service, done] { done({true}, service + "-token-" + account_); },
         [done](BackendResult r) { done(r, {}); });
}

void FakeBackend::loginWithSocialToken(const std::string& accessToken, bool createAccount, LoginDone done) {
  answer("loginWithSocialToken", [this, accessToken, createAccount, done] {
    // Tokens have the form token-ann: the prefix is tested at position 0, and its six characters
    // are cut off to leave the user ann.
    if (accessToken.rfind("token-", 0) != 0) {
      done({false, "bad token", "invalid_access_token"}, {});
      return;
    }
    const std::string user = accessToken.substr(6);
    LoginResult login;
    login.socialUserId = user;
    auto it = accounts_->socialUsers.find(user);
    if (it == accounts_->socialUsers.end()) {
      if (!createAccount) {
        done({false, "no account", "account_not_found"}, {});
        return;
      }
      accounts_->socialUsers[user] = accounts_->newAccount();
      login.newlyCreated = true;
    }
    login.accountId = accounts_->socialUsers[user];
    account_ = login.accountId;
    // Start values with the social flag set, unlike the other logins; a record that already has
    // its values keeps them.
    giveStartValues(true);
    done({true}, login);
  }, [done](BackendResult r) { done(r, {}); });
}

void FakeBackend::linkSocialAccount(const std::string& accessToken, bool, std::function<void(BackendResult)> done) {
  answer("linkSocialAccount", [this, accessToken, done, account = account_] {
    if (accessToken.rfind("token-", 0) != 0 || account.empty()) {
      done({false, "bad token", "invalid_access_token"});
      return;
    }
    // Overwrites an earlier link, so a later social login by this user leads to the account linked
    // last.
    accounts_->socialUsers[accessToken.substr(6)] = account;
    done({true});
  }, [done](BackendResult r) { done(r); });
}

}  // namespace quorvana::testing
