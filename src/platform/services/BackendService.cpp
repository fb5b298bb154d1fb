/*
 * Default answers for the optional backend operations: nearly all of them refuse through one
 * shared result and hand back an empty payload. `done` runs before the method returns, so whatever
 * a callback relies on must be set up before the call. Callers have to check `ok` first, since an
 * empty payload looks like real data.
 */
#include "platform/services/BackendService.h"

namespace quorvana {
namespace {
// `transport` keeps its default of false, so the refusal does not read as a missing answer worth
// retrying.
BackendResult unsupported() { return {false, "not supported by this backend", "unsupported"}; }
}  // namespace

// The defaults answer at once: a backend that offers an operation overrides it and answers
// on the main thread later.
void BackendService::loginWithCustomId(const std::string&, bool, LoginDone done) { done(unsupported(), {}); }
void BackendService::loginWithEmail(const std::string&, const std::string&, LoginDone done) { done(unsupported(), {}); }
// The empty map is no proof that the keys are absent, although an absent key also counts as
// version 0.
void BackendService::getOwnDataVersions(const std::vector<std::string>&, std::function<void(BackendResult, VersionedData)> done) {
  done(unsupported(), {});
}
// The code is "unsupported" and not "version_conflict", so a caller that reads again on a conflict
// does not loop here.
void BackendService::updateUserDataIf(const UserData&, const ExpectedVersions&, std::function<void(BackendResult)> done) {
  done(unsupported());
}
void BackendService::matchRecords(const std::string&, const std::string&, std::function<void(BackendResult, std::string)> done) {
  done(unsupported(), {});
}
void BackendService::loginWithDeviceToken(const std::string&, LoginDone done) { done(unsupported(), {}); }
// The one default that succeeds, with empty error and code. It also accepts an empty `done`; in
// the other defaults, calling an empty std::function would throw std::bad_function_call.
void BackendService::logout(std::function<void(BackendResult)> done) {
  if (done) done(BackendResult{true, {}, {}, false});
}
void BackendService::registerUser(const std::string&, const std::string&, LoginDone done) { done(unsupported(), {}); }
void BackendService::loginWithSocialToken(const std::string&, bool, LoginDone done) { done(unsupported(), {}); }
void BackendService::linkSocialAccount(const std::string&, bool, std::function<void(BackendResult)> done) { done(unsupported()); }
void BackendService::sendRecoveryEmail(const std::string&, std::function<void(BackendResult)> done) { done(unsupported()); }
void BackendService::setDisplayName(const std::string&, std::function<void(BackendResult)> done) { done(unsupported()); }
// The 0 fills the balance parameter and is not the account's balance.
void BackendService::addCoins(int, std::function<void(BackendResult, int)> done) { done(unsupported(), 0); }
void BackendService::addCoinsOnce(int, const std::string&, std::function<void(BackendResult, CoinChange)> done) {
  done(unsupported(), {});
}
void BackendService::storePurchase(const std::string&, std::function<void(BackendResult, StoreReceipt)> done) {
  done(unsupported(), {});
}
void BackendService::redeemReceipt(const std::string&, std::function<void(BackendResult, CoinChange)> done) {
  done(unsupported(), {});
}
void BackendService::claimReward(const std::string&, const std::string&, std::function<void(BackendResult, CoinChange)> done) {
  done(unsupported(), {});
}
// The default WheelSpin has sector 0 and price 0, which would pass for a free spin if `ok` were
// ignored.
void BackendService::spinWheel(bool, std::function<void(BackendResult, WheelSpin)> done) { done(unsupported(), {}); }
void BackendService::buyPack(const std::string&, int, std::function<void(BackendResult, PackPurchase)> done) {
  done(unsupported(), {});
}
// An empty list here means refused, not an account without friends.
void BackendService::getFriends(std::function<void(BackendResult, std::vector<FriendEntry>)> done) { done(unsupported(), {}); }
void BackendService::addFriend(const std::string&, std::function<void(BackendResult)> done) { done(unsupported()); }
void BackendService::removeFriend(const std::string&, std::function<void(BackendResult)> done) { done(unsupported()); }
void BackendService::getServiceToken(const std::string&, std::function<void(BackendResult, std::string)> done) {
  done(unsupported(), {});
}

}  // namespace quorvana
