/*
 * Answers the wallet's HTTP calls: handle finds the endpoint by path, decodes the POST body into a
 * Call and runs an Endpoints method on it. Calls that move money go through once, which claims the
 * request id in the store, runs the handler and keeps its answer for repeats. Login hands out a
 * signed session; handlers acting for a player read the id from it through sessionPlayer, check
 * the fields and only then book through the store. Refusals become 4xx replies, while a StoreError
 * climbs to handle and becomes a 503.
 */
#include "server/wallet/WalletService.h"

#include <sodium.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "server/common/HexDigest.h"
#include "server/backend/AttemptLimiter.h"
#include "server/backend/InputRules.h"
#include "server/backend/PasswordHasher.h"
#include "server/common/ServiceTokens.h"
#include "server/net/Log.h"
#include "server/social/QueryString.h"
#include "server/store/Store.h"
#include "server/wallet/WalletRules.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {

namespace {

using Form = std::map<std::string, std::string>;

// One request as an endpoint sees it: the decoded form and the caller's address.
struct Call {
  // A sorted map, so the fields reach contentDigest in the same order however the client sent
  // them.
  Form form;
  std::string remoteAddress;
};

// Login answers this for an unknown address and for a wrong password alike, so the reply does not
// tell which addresses are registered.
constexpr const char* kUserNotFound = "User not found";
constexpr const char* kReceiverNotFound = "This User Not Found Please Enter Vaild Number";
constexpr const char* kInvalidInput = "Invalid input specified";
constexpr const char* kInsufficient = "Insufficient balance";
constexpr const char* kOverLimit = "The balance would pass its limit";
constexpr const char* kBadAmount = "Amount must be a whole number above 0";

// A list reply: ["a","b"] with no blanks. Every element has been checked to hold no ',' or '"'.
std::string listReply(std::initializer_list<std::string> elements) {
  std::string body = "[";
  for (const auto& element : elements) {
    // The opening bracket alone makes the size 1, so the comma starts with the second element:
    // "balance" and "50" give ["balance","50"].
    if (body.size() > 1) body += ',';
    body += '"' + element + '"';
  }
  return body + "]";
}

HttpResponse text(int status, std::string body) { return HttpResponse{status, std::move(body), "text/plain; charset=utf-8", {}}; }
HttpResponse list(int status, std::initializer_list<std::string> elements) {
  return HttpResponse{status, listReply(elements), "application/json", {}};
}

std::string field(const Call& call, const char* name) {
  auto it = call.form.find(name);
  // A missing field and an empty one look the same to the handlers; those that care check for
  // empty text.
  return it == call.form.end() ? std::string() : it->second;
}

// The refusal of a booking that did not happen, or nullopt when it did.
std::optional<HttpResponse> refusalOf(Booking outcome) {
  switch (outcome) {
    case Booking::Done:
      return std::nullopt;
    case Booking::UnknownPlayer:
      return text(404, kUserNotFound);
    case Booking::UnknownReceiver:
      return text(404, kReceiverNotFound);
    case Booking::SamePlayer:
      return text(400, "A transfer needs another player");
    case Booking::Insufficient:
      return text(409, kInsufficient);
    case Booking::OverLimit:
      return text(409, kOverLimit);
  }
  // Reached only when the outcome matches no case; as a 5xx it is also not kept by once for
  // repeats.
  return text(500, "internal error");
}

void logBooking(std::string_view event, std::int64_t player, std::int64_t amount, std::int64_t balance) {
  net::logLine(net::LogLevel::Info, event,
               {{"player", std::to_string(player)}, {"amount", std::to_string(amount)}, {"balance", std::to_string(balance)}});
}

// login issues and sessionPlayer and once verify under this one audience; changing it on one side
// would refuse the sessions.
constexpr const char* kSessionAudience = "wallet";
constexpr std::chrono::seconds kSessionLifetime{30 * 24 * 3600};

// The digest of what a money call asks (its path and every field but the session), so a
// request id reused for another content is told from a repeat.
std::string contentDigest(const std::string& path, const Form& form) {
  // A stake might digest "/api/TwoPlayer", "amount=50", "gamemode=1", "id=7" and "requestid=r1",
  // joined by newlines. The session is left out so that a repeat sent after a new login still
  // counts as the same request.
  std::string content = path;
  for (const auto& [name, value] : form) {
    if (name == "session") continue;
    content += '\n' + name + '=' + value;
  }
  return hexDigest(content);
}

}  // namespace

// The endpoint handlers with what they share. It is filled as an aggregate, so the three
// references must stay first and in this order. They point into objects the WalletService owns and
// must not outlive them.
struct WalletService::Endpoints {
  WalletStore& store;
  PasswordHasher& hasher;
  ServiceTokens& sessions;
  // Failed logins, as the backend counts them: per e-mail address and per calling address.
  AttemptLimiter failuresPerEmail{5, std::chrono::minutes(5)};
  // The count per e-mail address slows guessing at one account; this one slows a caller who tries
  // many accounts, and also counts attempts whose e-mail address was not valid.
  AttemptLimiter failuresPerAddress{20, std::chrono::minutes(5)};

  // The player a call names: the one of its "session" (from /api/Login), which the id field,
  // when given, must name as well. A refusal otherwise.
  struct Named {
    // Exactly one of the two is set by sessionPlayer: `id` on success, `refusal` otherwise. Test
    // the object before using *, which reads the id unchecked.
    std::optional<std::int64_t> id;
    std::optional<HttpResponse> refusal;
    explicit operator bool() const { return id.has_value(); }
    std::int64_t operator*() const { return *id; }
  };
  Named sessionPlayer(const Call& form, const char* idField) const {
    const auto subject = sessions.verify(kSessionAudience, field(form, "session"));
    // A token that fails verification and a subject that is no id both end as an empty sessionId
    // and the same 401.
    const auto sessionId = subject ? parseId(*subject) : std::nullopt;
    if (!sessionId) return {std::nullopt, text(401, "Log in to the wallet first: the call names no valid session")};
    const std::string named = field(form, idField);
    // An absent id field is fine, since the session already names the player. A text that is no id
    // parses to nullopt, which differs from the set sessionId and so is refused too.
    if (!named.empty() && parseId(named) != sessionId) {
      return {std::nullopt, text(403, "The session belongs to another player")};
    }
    return {sessionId, std::nullopt};
  }

  // Checks the attempt limits before the password, so a caller who has to wait costs no hashing.
  // The list replies have six elements on success and refusal alike, with blanks for what a
  // refusal cannot fill.
  HttpResponse login(const Call& form) {
    const auto email = normalizeEmail(field(form, "email"));
    const std::string password = field(form, "password");
    // Stays empty when the address is not valid; then only the calling address is limited and
    // counted.
    const std::string emailKey = email.value_or(std::string());
    // The longer wait wins: 40 seconds for the e-mail address and 0 for the caller refuse with 40.
    const auto wait = std::max(emailKey.empty() ? std::chrono::seconds(0) : failuresPerEmail.retryAfter(emailKey),
                               failuresPerAddress.retryAfter(form.remoteAddress));
    if (wait.count() > 0) {
      HttpResponse refused =
          list(429, {"Too many attempts; try again in " + std::to_string(wait.count()) + " seconds", "", "", "", "", ""});
      refused.headers.emplace_back("Retry-After", std::to_string(wait.count()));
      return refused;
    }
    std::optional<WalletPlayer> player;
    // An overlong password skips the lookup and leaves `player` empty, so it can never log in,
    // whatever the hasher says.
    if (email && password.size() <= kMaxPasswordBytes) player = store.playerByEmail(*email);
    // An unknown address costs one hashing too, so it cannot be told from a wrong password.
    const auto check = hasher.verify(player ? player->passwordHash : std::string(), password);
    // Returned before the failures are recorded, because a busy hasher says nothing about the
    // password.
    if (check == PasswordHasher::Check::Busy) return text(503, "The wallet is busy, try again shortly");
    if (!player || check != PasswordHasher::Check::Match) {
      if (!emailKey.empty()) failuresPerEmail.record(emailKey);
      failuresPerAddress.record(form.remoteAddress);
      return list(401, {kUserNotFound, "", "", "", "", ""});
    }
    net::logLine(net::LogLevel::Info, "wallet_login", {{"player", std::to_string(player->id)}});
    // The last element carries the session every later call names the player by (the password
    // is never sent back).
    return list(200, {"Login Success", std::to_string(player->id), player->username, player->mobile, player->email,
                      sessions.issue(kSessionAudience, std::to_string(player->id), kSessionLifetime)});
  }

  HttpResponse newPlayer(const Call& form) {
    const auto email = normalizeEmail(field(form, "email"));
    const std::string username = field(form, "username");
    const std::string password = field(form, "password");
    const std::string mobile = field(form, "mobile");
    const std::string referral = field(form, "usereferalcode ");
    // The lower password limit counts characters and the upper one bytes: six two-byte letters are
    // 6 for the first test and 12 for the second. The e-mail address is tested for a double quote
    // because login sends it back inside a quoted list element.
    const bool valid = email && email->find('"') == std::string::npos && isListSafeName(username) &&
                       isMobileNumber(mobile) && utf8Length(password) >= kMinPasswordCharacters &&
                       password.size() <= kMaxPasswordBytes && isFieldText(referral);
    if (!valid) return list(400, {kInvalidInput, "", "", ""});
    // Hashed before the store is touched, so a busy hasher leaves no half-made player, and the
    // store receives only the hash.
    const auto hash = hasher.hash(password);
    if (!hash) return text(503, "The wallet is busy, try again shortly");
    const auto id = store.createPlayer({*email, username, mobile, *hash, referral});
    if (!id) return list(409, {"Email or mobile number already registered", "", "", ""});
    net::logLine(net::LogLevel::Info, "wallet_player_created", {{"player", std::to_string(*id)}});
    // Carries no session; the new player has to call /api/Login before any call that needs one.
    return list(200, {"Record Save", username, mobile, std::to_string(*id)});
  }

  HttpResponse getbalance(const Call& form) {
    const auto id = sessionPlayer(form, "playerid");
    if (!id) return *id.refusal;
    const auto player = store.player(*id);
    // A valid session proves only that the wallet once issued it; the store may still know no such
    // player.
    if (!player) return text(404, kUserNotFound);
    return list(200, {"balance", std::to_string(player->balance)});
  }

  // Files a request for the operator, who decides it by the id in the reply with "wallet approve
  // ID" or "wallet reject ID".
  HttpResponse deposite(const Call& form) {
    const auto id = sessionPlayer(form, "playerid");
    if (!id) return *id.refusal;
    const auto amount = parseAmount(field(form, "amount"), false);
    if (!amount) return text(400, kBadAmount);
    // The names are the ones clients send and must match to the letter; a respelled one would
    // silently read as an empty text, which isFieldText accepts.
    const std::string address = field(form, "walletaddress"), type = field(form, "accounttype"),
                      number = field(form, "Transionno");
    if (!isFieldText(address) || !isFieldText(type) || !isFieldText(number)) return text(400, kInvalidInput);
    const auto result = store.requestDeposit(*id, *amount, address, type, number);
    if (auto refusal = refusalOf(result.outcome)) return *refusal;
    net::logLine(net::LogLevel::Info, "wallet_deposit_requested",
                 {{"request", std::to_string(result.requestId)}, {"player", std::to_string(*id)}, {"amount", std::to_string(*amount)}});
    return text(200, "Deposit request " + std::to_string(result.requestId) + " received; it waits for approval");
  }

  // The same path as a deposit, without a transaction number.
  HttpResponse withdraw(const Call& form) {
    const auto id = sessionPlayer(form, "playerid");
    if (!id) return *id.refusal;
    const auto amount = parseAmount(field(form, "amount"), false);
    if (!amount) return text(400, kBadAmount);
    const std::string address = field(form, "walletaddress"), type = field(form, "accounttype");
    if (!isFieldText(address) || !isFieldText(type)) return text(400, kInvalidInput);
    const auto result = store.requestWithdrawal(*id, *amount, address, type);
    if (auto refusal = refusalOf(result.outcome)) return *refusal;
    net::logLine(net::LogLevel::Info, "wallet_withdrawal_requested",
                 {{"request", std::to_string(result.requestId)}, {"player", std::to_string(*id)}, {"amount", std::to_string(*amount)}});
    return text(200, "Withdrawal request " + std::to_string(result.requestId) + " received; it waits for approval");
  }

  HttpResponse transferbalance(const Call& form) {
    const auto id = sessionPlayer(form, "playerid");
    if (!id) return *id.refusal;
    const auto amount = parseAmount(field(form, "amount"), false);
    if (!amount) return text(400, kBadAmount);
    // Despite its name, this field holds the receiver's mobile number, which the store looks up.
    const std::string receiver = field(form, "walletaddress");
    // Registration accepts only numbers that pass this check, so a text that fails it can belong
    // to nobody and gets the same answer as an unknown number.
    if (!isListSafeName(receiver)) return text(404, kReceiverNotFound);
    const auto result = store.transfer(*id, receiver, *amount);
    if (auto refusal = refusalOf(result.outcome)) return *refusal;
    logBooking("wallet_transfer", *id, *amount, result.balance);
    return text(200, "Transfer Successful");
  }

  // TwoPlayer, FourPlayer, TeamPlayer: the stake of a match is taken from the balance.
  HttpResponse stake(const Call& form) {
    const auto id = sessionPlayer(form, "id");
    if (!id) return *id.refusal;
    // Zero is allowed here, unlike in a deposit, withdrawal or transfer, so a match without a
    // stake passes.
    const auto amount = parseAmount(field(form, "amount"), true);
    if (!amount) return text(400, kBadAmount);
    const std::string mode = field(form, "gamemode");
    if (!isFieldText(mode)) return text(400, kInvalidInput);
    const auto result = store.debit(*id, *amount, "stake", "mode " + mode);
    if (auto refusal = refusalOf(result.outcome)) return *refusal;
    logBooking("wallet_stake", *id, *amount, result.balance);
    return text(200, "Stake received");
  }

  HttpResponse leavelevel(const Call& form) {
    const auto id = sessionPlayer(form, "id");
    if (!id) return *id.refusal;
    const std::string mode = field(form, "mode");
    if (!isFieldText(mode)) return text(400, kInvalidInput);
    // Goes to the store as a note, with no amount. The call is not among the money calls, so it
    // needs no request id and a repeat reaches the store again.
    if (auto refusal = refusalOf(store.note(*id, "leave", "mode " + mode).outcome)) return *refusal;
    return text(200, "Leave recorded");
  }

  // A prize is paid only against the claim code the game's server registered for it with the
  // match's report (only the winner's device gets it), its registered amount, once, to the
  // session that presents it first; a repeat by that player answers the first answer.
  HttpResponse WiningLevel(const Call& form) {
    const auto id = sessionPlayer(form, "id");
    if (!id) return *id.refusal;
    const std::string prizeText = field(form, "prize");
    // The claimed prize is only checked for its form, with an absent one read as 0. It is not
    // handed to payClaim, so a client cannot raise its payment by sending a larger number.
    const auto prize = prizeText.empty() ? std::optional<std::int64_t>(0) : parseAmount(prizeText, true);
    if (!prize) return text(400, kBadAmount);
    const std::string mode = field(form, "mode"), match = field(form, "match"), code = field(form, "code");
    if (!isFieldText(mode)) return text(400, kInvalidInput);
    // The form is checked first, so a malformed reference never becomes a store lookup. Both
    // failures give the same answer.
    if (!isMatchReference(match) || !store.matchPot(match))
      return text(404, "Unknown match: the game's server reported no such match");
    if (code.empty()) return text(400, "A prize claim needs the code the game's server sent with the prize");
    constexpr const char* kUnknownClaim = "Unknown prize claim: the game's server registered no such code for this match";
    if (!isClaimCode(code)) return text(404, kUnknownClaim);
    // The store is given the digest and not the code itself, so registration has to digest codes
    // the same way for a claim to be found.
    const auto paid = store.payClaim(claimDigest(code), match, *id, "match " + match + " mode " + mode);
    switch (paid.kind) {
      case ClaimPayment::Kind::Paid:
        // paidNow is false when the same player repeats a claim; the reply is the same, but the
        // log shows the payment once.
        if (paid.paidNow) logBooking("wallet_prize", *id, paid.amount, paid.balance);
        return text(200, "Prize credited");
      case ClaimPayment::Kind::UnknownClaim:
        return text(404, kUnknownClaim);
      case ClaimPayment::Kind::PaidToAnother:
        return text(409, "This prize was paid to another player");
      case ClaimPayment::Kind::UnknownPlayer:
        return text(404, kUserNotFound);
      case ClaimPayment::Kind::OverLimit:
        return text(409, kOverLimit);
    }
    return text(500, "internal error");
  }

  // A money call handled once per request id: a repeat with the same content answers the first
  // answer, another content under the same id is refused.
  HttpResponse once(const std::string& path, const Call& form, HttpResponse (Endpoints::*handler)(const Call&)) {
    const auto subject = sessions.verify(kSessionAudience, field(form, "session"));
    const std::string key = field(form, "requestid");
    bool foreignId = false;
    for (const char* idField : {"playerid", "id", "userid"}) {
      const std::string named = field(form, idField);
      if (!named.empty() && subject && named != *subject) foreignId = true;
    }
    if (!subject || foreignId) return (this->*handler)(form);  // it refuses
    if (!isRequestId(key)) {
      return text(400, "A money call needs a request id (requestid: 1 to 64 letters, digits, '_', '-' or '.')");
    }
    // Request ids are kept per player, so two players may use the same one without a conflict.
    const std::string scope = "player:" + *subject;
    const std::string digest = contentDigest(path, form.form);
    // Up to 100 rounds with 20 ms of sleep after each pending answer: a repeat waits about two
    // seconds for the first call to finish, then gets the 409 below.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const CallClaim claim = store.claimCall(scope, key, digest);
      switch (claim.kind) {
        case CallClaim::Kind::Repeat:
          // Only status and body are kept, and the reply is rebuilt as plain text. The money
          // handlers all answer through text() without extra headers; one that returned a list or
          // a header would lose its content type or header on a repeat.
          return text(claim.status, claim.body);
        case CallClaim::Kind::Conflict:
          return text(409, "This request id was used for another request");
        case CallClaim::Kind::Pending:
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
          // Continues the for loop, whereas the break under New leaves only the switch and goes on
          // to the handler.
          continue;
        case CallClaim::Kind::New:
          break;
      }
      // From here this thread owns the claim and has to finish or drop it. Answers below 500 are
      // kept, refusals included: after a 409 for insufficient balance, the same request id gets
      // that 409 again even if the balance has grown, so a new try needs a new id.
      HttpResponse response;
      try {
        response = (this->*handler)(form);
      } catch (const StoreError&) {
        // Frees the request id, so the client can send the same call again once the storage works;
        // the rethrow lets handle answer 503.
        store.dropCall(scope, key);
        throw;
      }
      // The answer of a failed storage is never kept.
      if (response.status >= 500) store.dropCall(scope, key);
      else store.finishCall(scope, key, response.status, response.body);
      return response;
    }
    HttpResponse busy = text(409, "The same request is still being handled; send it again shortly");
    busy.headers.emplace_back("Retry-After", "1");
    return busy;
  }

  // A chat-shop purchase the device already paid from its coins: the wallet takes the same.
  HttpResponse ShopHistory(const Call& form) {
    const auto id = sessionPlayer(form, "userid");
    if (!id) return *id.refusal;
    // The last flag allows blanks between digit groups, so "1 250" is read as 1250; a price of 0
    // passes as well.
    const auto price = parseAmount(field(form, "amount"), true, true);
    if (!price) return text(400, kBadAmount);
    const std::string item = field(form, "item");
    if (!isFieldText(item)) return text(400, kInvalidInput);
    const auto result = store.debit(*id, *price, "shop", item);
    if (auto refusal = refusalOf(result.outcome)) return *refusal;
    logBooking("wallet_shop", *id, *price, result.balance);
    return text(200, "Purchase recorded");
  }
};

namespace {

std::string sessionKeyOr(std::string key) {
  // A key under 16 bytes is treated as no key at all, and the random one replaces it.
  if (key.size() >= 16) return key;
  // No key given: sessions of this run only.
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // Built with an explicit length, because the random bytes may contain a zero that would end a C
  // string early.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

// endpoints_ takes references to what the other three members own. Members are initialised in the
// order the class declares them, so endpoints_ has to be declared after store_, hasher_ and
// sessions_.
WalletService::WalletService(std::unique_ptr<WalletStore> store, int hashingThreads, std::string sessionKey)
    : store_(std::move(store)),
      hasher_(std::make_unique<PasswordHasher>(hashingThreads, 64, std::chrono::milliseconds(5000))),
      sessions_(std::make_unique<ServiceTokens>(sessionKeyOr(std::move(sessionKey)))),
      endpoints_(new Endpoints{*store_, *hasher_, *sessions_}) {}

// Defined here because Endpoints is a complete type only in this source file.
WalletService::~WalletService() = default;

WalletStore& WalletService::store() { return *store_; }

HttpResponse WalletService::handle(const HttpRequest& request) {
  using Handler = HttpResponse (Endpoints::*)(const Call&);
  // Built on the first call and only read afterwards, so concurrent requests can share it without
  // a lock. A new endpoint that moves money must also be listed in moneyCalls, or it runs without
  // the request id check and a resent call would be booked twice.
  static const std::map<std::string, Handler, std::less<>> routes{
      {"/api/Login", &Endpoints::login},
      {"/api/newPlayer", &Endpoints::newPlayer},
      {"/api/getbalance", &Endpoints::getbalance},
      {"/api/deposite", &Endpoints::deposite},
      {"/api/withdraw", &Endpoints::withdraw},
      {"/api/transferbalance", &Endpoints::transferbalance},
      {"/api/TwoPlayer", &Endpoints::stake},
      {"/api/FourPlayer", &Endpoints::stake},
      {"/api/TeamPlayer", &Endpoints::stake},
      {"/api/leavelevel", &Endpoints::leavelevel},
      {"/api/WiningLevel", &Endpoints::WiningLevel},
      {"/api/ShopHistory", &Endpoints::ShopHistory},
  };
  // The calls that move money, each handled once per request id.
  static const std::set<std::string, std::less<>> moneyCalls{
      "/api/deposite", "/api/withdraw",   "/api/transferbalance", "/api/TwoPlayer",
      "/api/FourPlayer", "/api/TeamPlayer", "/api/WiningLevel",   "/api/ShopHistory",
  };
  const auto route = routes.find(request.path);
  // An unknown path is refused before the method is looked at, and at most 100 bytes of it are
  // echoed.
  if (route == routes.end()) return text(404, "There is no endpoint " + request.path.substr(0, 100));
  if (request.method != "POST") {
    HttpResponse refused = text(405, "Use POST");
    refused.headers.emplace_back("Allow", "POST");
    return refused;
  }
  try {
    // Only StoreError is caught below; any other exception passes on to the caller of handle.
    const Call call{parseQuery(request.body), request.remoteAddress};
    if (moneyCalls.count(request.path)) return endpoints_->once(request.path, call, route->second);
    return (endpoints_.get()->*route->second)(call);
  } catch (const StoreError& error) {
    // The storage's own message goes to the log only; the client gets a general text and a hint to
    // retry after 5 seconds.
    net::logLine(net::LogLevel::Error, "wallet_storage_failed", {{"path", request.path}, {"what", error.what()}});
    HttpResponse unavailable = text(503, "The wallet cannot reach its storage; try again later");
    unavailable.headers.emplace_back("Retry-After", "5");
    return unavailable;
  }
}

}  // namespace quorvana::server::wallet
