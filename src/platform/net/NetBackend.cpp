/*
 * Turns the game's account, data, coin, store and friend requests into JSON POSTs to one server
 * and turns the replies back into typed results. Requests go through call(), which adds the
 * session token, parses the reply and settles success or failure; login() and changeCoins() build
 * on it for replies of a shared shape. A successful login stores the session token that later
 * calls carry, and logout or a refused token clears it. Callbacks check the shape of a successful
 * reply where they need it, and turn it into a "bad_reply" failure when fields are missing.
 */
#include "platform/net/NetBackend.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace quorvana {

using nlohmann::json;

// The body is a null value when the server's text was not JSON, so callbacks may look up keys in
// it without meeting a discarded value.
struct NetBackend::Reply {
  json body;
};

namespace {

// What a reply says about the call: ok, or the service's error (code and message).
BackendResult resultOf(const HttpReply& http, const json& body) {
  // A result starts out as not ok, and one branch below has to earn success.
  BackendResult result;
  if (http.transportError) {
    result.transport = true;
    result.error = http.error;
    return result;
  }
  // Success takes exactly status 200 and an object body: a 204, or a 200 with an HTML page, ends
  // as "unexpected reply". Callbacks rely on this when they read an ok body as an object.
  if (http.status == 200 && body.is_object()) {
    result.ok = true;
    return result;
  }
  // The names shift here: the body's "error" is the short code and goes to result.code, while its
  // "message" is the readable text and goes to result.error.
  if (body.is_object()) {
    result.code = body.value("error", "");
    result.error = body.value("message", "");
  }
  if (result.error.empty()) result.error = http.error.empty() ? "unexpected reply" : http.error;
  // An overloaded or briefly unavailable server is worth asking again, like a lost answer.
  result.transport = http.status == 503 || http.status == 502;
  return result;
}

// A missing key, a value of another type and a body that is not an object all give an empty
// string, so callers test for empty instead of catching exceptions.
std::string text(const json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

NetBackend::NetBackend(NetLoop& loop, World& world, std::string serverUrl) : http_(loop, world), server_(std::move(serverUrl)) {
  while (!server_.empty() && server_.back() == '/') server_.pop_back();
}

// Sends one request and runs `done` with its outcome. The token is copied into the callback as
// `sent`, because session_ may have changed by the time the reply comes.
void NetBackend::call(const std::string& path, std::string body, std::function<void(BackendResult, const Reply&)> done) {
  HttpCall request;
  request.method = "POST";
  request.url = server_ + path;
  request.body = std::move(body);
  request.contentType = "application/json";
  if (!session_.empty()) request.headers.emplace_back("Authorization", "Bearer " + session_);
  // The transport drops replies once this backend is gone, so `this` is safe here.
  http_.send(std::move(request), [this, sent = session_, done = std::move(done)](const HttpReply& http) {
    // The false argument makes the parser return a discarded value instead of throwing; that value
    // is then replaced by null.
    Reply reply{json::parse(http.body, nullptr, false)};
    if (reply.body.is_discarded()) reply.body = json();
    BackendResult result = resultOf(http, reply.body);
    // Only a call that carried a token can report an ended session. A refused login made without
    // one keeps the server's own code.
    if (!sent.empty() && http.status == 401 && result.code == "unauthorized") {
      // Revoked elsewhere: worth asking again once logged in again, which the game is told to do.
      result.transport = true;
      result.code = "session_ended";
      // A late refusal of an old token must not end a newer login: if the call went out with A and
      // a login has since stored B, B stays and no notice is given. The notice, when due, runs
      // before `done`.
      if (session_ == sent) {
        session_.clear();
        if (sessionEnded_) sessionEnded_();
      }
    }
    done(result, reply);
  });
}

// Shared by the login variants. The session and account are stored before `done` runs, so `done`
// can make calls that need the session at once.
void NetBackend::login(const std::string& path, std::string body, LoginDone done) {
  // The transport drops replies once this backend is gone, so `this` is safe here.
  call(path, std::move(body), [this, done = std::move(done)](BackendResult result, const Reply& reply) {
    LoginResult login;
    if (result.ok) {
      login.accountId = text(reply.body, "accountId");
      login.newlyCreated = reply.body.value("newlyCreated", false);
      login.socialUserId = text(reply.body, "socialUserId");
      login.deviceToken = text(reply.body, "deviceToken");
      const std::string token = text(reply.body, "sessionToken");
      // A reply lacking either field counts as a failure and leaves the previous session and
      // account untouched, so the two change together or not at all.
      if (login.accountId.empty() || token.empty()) {
        result = {false, "login reply without account or session", "bad_reply"};
      } else {
        session_ = token;
        account_ = login.accountId;
      }
    }
    done(result, login);
  });
}

// Forgets the session locally without waiting for the server, so a failed request still leaves
// this device logged out. `done` is copied into the callback, not moved, because the last line may
// need it.
void NetBackend::logout(std::function<void(BackendResult)> done) {
  json body = json::object();
  if (!deviceId_.empty()) body["deviceId"] = deviceId_;
  const bool loggedIn = !session_.empty();
  if (loggedIn) {
    call("/backend/logout", body.dump(), [done](BackendResult result, const Reply&) {
      if (done) done(result);
    });
  }
  session_.clear();  // the call above already carries it
  account_.clear();
  // With no session there is nothing to tell the server, so success is reported at once, before
  // logout returns.
  if (!loggedIn && done) done(BackendResult{true, {}, {}, false});
}

void NetBackend::loginWithDeviceToken(const std::string& deviceToken, LoginDone done) {
  login("/backend/login/device", json{{"deviceToken", deviceToken}}.dump(), std::move(done));
}

// A failed call gives no value, while an account without data gives an empty map, so the caller
// can tell the two apart. Records without a string value are left out.
void NetBackend::getUserData(const std::string& accountId, std::function<void(BackendResult, std::optional<UserData>)> done) {
  call("/backend/userData/get", json{{"accountId", accountId}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    if (!result.ok) return done(result, std::nullopt);
    UserData data;
    auto entries = reply.body.find("data");
    if (entries != reply.body.end() && entries->is_object()) {
      for (const auto& [key, record] : entries->items())
        if (record.is_object() && record.contains("value") && record["value"].is_string()) data[key] = record["value"].get<std::string>();
    }
    done(result, data);
  });
}

// An empty `done` is accepted here, for writes whose outcome the caller does not need.
void NetBackend::updateUserData(const UserData& changes, std::function<void(BackendResult)> done) {
  call("/backend/userData/update", json{{"data", changes}, {"permission", "public"}}.dump(),
       [done = std::move(done)](BackendResult result, const Reply&) {
         if (done) done(result);
       });
}

// Stricter than getUserData: a record that has a string value must also have an integer version of
// at least 1. {"value": "x", "version": 3} gives {"x", 3}, while version 0 fails the whole read.
void NetBackend::getOwnDataVersions(const std::vector<std::string>& keys,
                                    std::function<void(BackendResult, VersionedData)> done) {
  call("/backend/userData/get", json{{"keys", keys}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    VersionedData data;
    auto entries = reply.body.is_object() ? reply.body.find("data") : reply.body.end();
    if (result.ok && entries != reply.body.end() && entries->is_object()) {
      for (const auto& [key, record] : entries->items()) {
        if (!record.is_object() || !record.contains("value") || !record["value"].is_string()) continue;
        const auto version = record.find("version");
        if (version == record.end() || !version->is_number_integer() || version->get<long long>() < 1) {
          result = {false, "data reply without a version for " + key, "bad_reply"};
          break;
        }
        data[key] = {record["value"].get<std::string>(), version->get<long long>()};
      }
    }
    // On failure the records read before the bad one are dropped too, so no caller works from a
    // partial set.
    done(result, result.ok ? std::move(data) : VersionedData{});
  });
}

// No version is compared on this side. The expected ones travel in the same request as the
// changes, and a refusal reaches `done` as an ordinary failed result.
void NetBackend::updateUserDataIf(const UserData& changes, const ExpectedVersions& expected,
                                  std::function<void(BackendResult)> done) {
  call("/backend/userData/update", json{{"data", changes}, {"permission", "public"}, {"expectedVersions", expected}}.dump(),
       [done = std::move(done)](BackendResult result, const Reply&) {
         if (done) done(result);
       });
}

void NetBackend::loginWithCustomId(const std::string& customId, bool createAccount, LoginDone done) {
  login("/backend/login/custom", json{{"customId", customId}, {"createAccount", createAccount}}.dump(), std::move(done));
}

// The device id is sent only when one is set, as in registerUser and logout, so the server sees a
// missing key and not an empty id.
void NetBackend::loginWithEmail(const std::string& email, const std::string& password, LoginDone done) {
  json body{{"email", email}, {"password", password}};
  if (!deviceId_.empty()) body["deviceId"] = deviceId_;
  login("/backend/login/email", body.dump(), std::move(done));
}

void NetBackend::registerUser(const std::string& email, const std::string& password, LoginDone done) {
  json body{{"email", email}, {"password", password}};
  if (!deviceId_.empty()) body["deviceId"] = deviceId_;
  login("/backend/register", body.dump(), std::move(done));
}

void NetBackend::loginWithSocialToken(const std::string& accessToken, bool createAccount, LoginDone done) {
  login("/backend/login/social", json{{"accessToken", accessToken}, {"createAccount", createAccount}}.dump(), std::move(done));
}

// `done` is called without a check, so it must not be empty; the same holds for the recovery mail
// and for adding or removing friends.
void NetBackend::linkSocialAccount(const std::string& accessToken, bool forceLink, std::function<void(BackendResult)> done) {
  call("/backend/link/social", json{{"accessToken", accessToken}, {"forceLink", forceLink}}.dump(),
       [done = std::move(done)](BackendResult result, const Reply&) { done(result); });
}

void NetBackend::sendRecoveryEmail(const std::string& email, std::function<void(BackendResult)> done) {
  call("/backend/recovery", json{{"email", email}}.dump(), [done = std::move(done)](BackendResult result, const Reply&) { done(result); });
}

void NetBackend::setDisplayName(const std::string& name, std::function<void(BackendResult)> done) {
  call("/backend/displayName", json{{"displayName", name}}.dump(), [done = std::move(done)](BackendResult result, const Reply&) {
    if (done) done(result);
  });
}

void NetBackend::addCoins(int amount, std::function<void(BackendResult, int)> done) {
  call("/backend/coins/add", json{{"amount", amount}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    auto coins = reply.body.is_object() ? reply.body.find("coins") : reply.body.end();
    // This test comes before the read below, which follows the iterator only while the result is
    // still ok. On failure the balance given is 0, so callers must look at the result first.
    if (result.ok && (coins == reply.body.end() || !coins->is_number_integer())) result = {false, "coin reply without a balance", "bad_reply"};
    done(result, result.ok ? coins->get<int>() : 0);
  });
}

// Common end of the calls that change coins and say whether the change was applied. Both "coins"
// and a boolean "applied" are required; otherwise the caller gets a default CoinChange with the
// failure.
void NetBackend::changeCoins(const std::string& path, std::string body, std::function<void(BackendResult, CoinChange)> done) {
  call(path, std::move(body), [done = std::move(done)](BackendResult result, const Reply& reply) {
    CoinChange change;
    const bool shaped = reply.body.is_object() && reply.body.contains("coins") && reply.body["coins"].is_number_integer() &&
                        reply.body.contains("applied") && reply.body["applied"].is_boolean();
    if (result.ok && !shaped) result = {false, "coin reply without a balance", "bad_reply"};
    if (result.ok) change = {reply.body["coins"].get<int>(), reply.body["applied"].get<bool>()};
    done(result, change);
  });
}

// The transaction id goes along with the amount, and the reply's "applied" tells the caller
// whether this request changed the balance.
void NetBackend::addCoinsOnce(int amount, const std::string& transactionId, std::function<void(BackendResult, CoinChange)> done) {
  changeCoins("/backend/coins/add", json{{"amount", amount}, {"transactionId", transactionId}}.dump(), std::move(done));
}

void NetBackend::redeemReceipt(const std::string& receipt, std::function<void(BackendResult, CoinChange)> done) {
  changeCoins("/backend/store/redeem", json{{"receipt", receipt}}.dump(), std::move(done));
}

// A video reward takes two requests: the first trades the proof for a signed reward, the second
// claims the coins with it. Other kinds need one request, with the kind in the path, and their
// proof is not sent.
void NetBackend::claimReward(const std::string& kind, const std::string& proof, std::function<void(BackendResult, CoinChange)> done) {
  if (kind != "video") {
    changeCoins("/backend/rewards/" + kind, "{}", std::move(done));
    return;
  }
  // The stand-in ad network signs the view on our own server; a network's SDK hands the
  // device its signed reward instead.
  call("/backend/ads/standin/reward", json{{"impressionId", proof}}.dump(),
       [this, done = std::move(done)](BackendResult result, const Reply& reply) mutable {
         // `done` runs once on either path: here when the first step fails, or from changeCoins,
         // which takes it over. That move is why the lambda is mutable.
         const std::string reward = text(reply.body, "reward");
         if (result.ok && reward.empty()) result = {false, "reward reply without a signature", "bad_reply"};
         if (!result.ok) return done(result, CoinChange{});
         changeCoins("/backend/rewards/video", json{{"reward", reward}}.dump(), std::move(done));
       });
}

void NetBackend::spinWheel(bool free, std::function<void(BackendResult, WheelSpin)> done) {
  call("/backend/wheel/spin", json{{"kind", free ? "free" : "paid"}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    WheelSpin spin;
    // Returns an optional so that a zero still counts as present: a price of 0 passes the check
    // below, a missing price does not.
    const auto number = [&](const char* key) {
      const auto found = reply.body.is_object() ? reply.body.find(key) : reply.body.end();
      return found != reply.body.end() && found->is_number_integer() ? std::optional<long long>(found->get<long long>()) : std::nullopt;
    };
    const auto sector = number("sector"), prize = number("prize"), price = number("price"), coins = number("coins"),
               last = number("lastFreeTicks");
    if (result.ok && !(sector && prize && price && coins && last)) result = {false, "spin reply without its draw", "bad_reply"};
    // The optionals are read only after the check has shown that all five hold a value. The last
    // one keeps its 64 bits; the others are stored as int.
    if (result.ok) spin = {static_cast<int>(*sector), static_cast<int>(*prize), static_cast<int>(*price), static_cast<int>(*coins), *last};
    done(result, spin);
  });
}

void NetBackend::buyPack(const std::string& pack, int index, std::function<void(BackendResult, PackPurchase)> done) {
  call("/backend/store/buyPack", json{{"pack", pack}, {"index", index}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    // "owned" is copied even from a failed reply and may be empty without causing an error; only
    // the balance is required.
    PackPurchase bought{0, text(reply.body, "owned")};
    const auto coins = reply.body.is_object() ? reply.body.find("coins") : reply.body.end();
    if (result.ok && (coins == reply.body.end() || !coins->is_number_integer())) result = {false, "pack reply without a balance", "bad_reply"};
    if (result.ok) bought.coins = coins->get<int>();
    done(result, bought);
  });
}

void NetBackend::storePurchase(const std::string& productId, std::function<void(BackendResult, StoreReceipt)> done) {
  call("/backend/store/purchase", json{{"productId", productId}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    StoreReceipt receipt{text(reply.body, "productId"), text(reply.body, "transactionId"), text(reply.body, "receipt")};
    // The product id may be missing, but without a receipt and transaction id the purchase counts
    // as failed and an empty receipt is passed on.
    if (result.ok && (receipt.receipt.empty() || receipt.transactionId.empty()))
      result = {false, "store reply without a receipt", "bad_reply"};
    done(result, result.ok ? receipt : StoreReceipt{});
  });
}

void NetBackend::getFriends(std::function<void(BackendResult, std::vector<FriendEntry>)> done) {
  call("/backend/friends/list", json{{"includeSocial", true}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    std::vector<FriendEntry> friends;
    // A successful reply without a "friends" array gives an empty list, not an error. Entries that
    // are not objects are skipped, and a missing name becomes an empty string.
    if (result.ok && reply.body.contains("friends") && reply.body["friends"].is_array())
      for (const auto& entry : reply.body["friends"])
        if (entry.is_object()) friends.push_back({text(entry, "accountId"), text(entry, "displayName")});
    done(result, friends);
  });
}

void NetBackend::addFriend(const std::string& accountId, std::function<void(BackendResult)> done) {
  call("/backend/friends/add", json{{"accountId", accountId}}.dump(), [done = std::move(done)](BackendResult result, const Reply&) { done(result); });
}

void NetBackend::removeFriend(const std::string& accountId, std::function<void(BackendResult)> done) {
  call("/backend/friends/remove", json{{"accountId", accountId}}.dump(),
       [done = std::move(done)](BackendResult result, const Reply&) { done(result); });
}

// Passes a ready-made body through and returns the reply as JSON text, also on failure. A reply
// that was not JSON arrives as "null". A path outside the matches prefix is refused at once and
// nothing is sent.
void NetBackend::matchRecords(const std::string& path, const std::string& body, std::function<void(BackendResult, std::string)> done) {
  if (!path.starts_with("/backend/matches/")) return done(BackendResult{false, "not a match records call", "bad_call"}, {});
  call(path, body, [done = std::move(done)](BackendResult result, const Reply& reply) { done(result, reply.body.dump()); });
}

void NetBackend::getServiceToken(const std::string& service, std::function<void(BackendResult, std::string)> done) {
  call("/backend/token", json{{"service", service}}.dump(), [done = std::move(done)](BackendResult result, const Reply& reply) {
    // An empty token always comes with a failed result, because a successful reply without one is
    // turned into a failure below.
    std::string token = result.ok ? text(reply.body, "token") : std::string();
    if (result.ok && token.empty()) result = {false, "token reply without a token", "bad_reply"};
    done(result, token);
  });
}

}  // namespace quorvana
