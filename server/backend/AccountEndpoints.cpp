/*
 * Runs account login, registration, recovery, device and password calls against the shared parts:
 * a store, a password hasher, a token issuer, a generation counter and attempt limiters. A call
 * that checks a secret first asks the limiters, then verifies, and counts a failure only when the
 * secret was wrong. Logins, registration and a password change end in sessionReply, which issues a
 * token carrying the account's current generation. Moving an account to a new generation therefore
 * voids its older tokens. Password work also takes a turn per key, so one account or e-mail
 * address cannot pile up parallel hashing.
 */
#include "server/backend/AccountEndpoints.h"

#include <sodium.h>

#include <algorithm>

#include "server/backend/BackendLog.h"
#include "server/common/HexDigest.h"
#include "server/log/Log.h"
#include "server/backend/InputRules.h"
#include "server/backend/ServerKeptValues.h"

namespace quorvana::server {
namespace {

// Caps three different fields: the social access token, the recovery code and the device token.
constexpr std::size_t kMaxTokenBytes = 1024;
constexpr std::size_t kMaxDeviceIdBytes = 128;

// Thrown when the hasher gives no result. It says nothing about the password, so no caller counts
// it as a failed attempt.
const ApiError kBusy{503, "busy", "The server is busy; try again in a moment", {{"Retry-After", "2"}}};
// Thrown when another call holds the turn for the same key. Registration shares its key with
// e-mail login, so it can answer this too.
const ApiError kTooManyAtOnce{429, "too_many_attempts", "This account is already logging in; try again in a moment",
                              {{"Retry-After", "1"}}};

// Returns the normalized form, so limiter keys, turn keys and store lookups agree on one spelling
// of an address.
std::string readEmail(const BackendCall& call) {
  const auto email = normalizeEmail(call.body.string("email", kMaxEmailBytes));
  if (!email) throw ApiError{400, "invalid_email", "Invalid e-mail address", {}};
  return *email;
}

std::string readNewPassword(const BackendCall& call) {
  // The upper limit counts bytes and the lower one characters: three two-byte letters fill 6 bytes
  // but are still refused as 3 characters.
  auto password = call.body.string("password", kMaxPasswordBytes);
  if (utf8Length(password) < kMinPasswordCharacters) {
    throw ApiError{400, "invalid_password", "The password must have at least 6 characters", {}};
  }
  return password;
}

// The device a login names, if any: 1 to 128 printable bytes the client chose for itself.
std::optional<std::string> readDeviceId(const BackendCall& call) {
  auto id = call.body.optionalString("deviceId", kMaxDeviceIdBytes);
  if (id && !isPrintableText(*id)) badField("deviceId", "may not contain control characters");
  return id;
}

// Wall-clock seconds, because device token expiry is written to the store and compared in later
// calls; a steady clock has no meaning across restarts.
std::int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Turns 8 random bytes into 16 digits, high half first: 0xAF gives "AF", and 0x07 gives "07", so
// the length stays fixed. Uniqueness is not checked here. The id never contains a colon, which
// resetPassword relies on to split the subject of a recovery code.
std::string newAccountId() {
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string id;
  for (const unsigned char b : bytes) {
    id += kDigits[b >> 4];
    id += kDigits[b & 15];
  }
  return id;
}

// The shared last step of every login, run once the caller has been proved. Callers that replace a
// password must do so before coming here, since the generation read first is the one written into
// the new token.
nlohmann::json AccountEndpoints::sessionReply(const BackendCall& call, const std::string& accountId, bool created,
                                              const char* method, bool withDevice) const {
  const auto generation = parts_.generations.current(accountId);
  if (!generation) throw ApiError{401, "unauthorized", "The account no longer exists", {}};
  // Every login checks the first values, so an account made just before a crash still gets them.
  giveStartValues(*parts_.store, accountId, std::string_view(method) == "social", nowUnix());
  logLine(LogLevel::Info, "login",
          {{"account", accountId}, {"method", method}, {"created", created ? "true" : "false"},
           {"remote", call.request.remoteAddress}});
  // The generation goes into the token so that Backend::sessionOf can refuse it once the account
  // has moved on to another one.
  nlohmann::json reply = {{"accountId", accountId},
                          {"newlyCreated", created},
                          {"sessionToken", parts_.tokens.issue("session", accountId, kSessionLifetime, *generation)},
                          {"expiresIn", kSessionLifetime.count()}};
  // Needs both the caller's consent and a device id in the body. Device and custom-id logins leave
  // withDevice off, so they hand out no device token even if an id is sent.
  if (const auto deviceId = withDevice ? readDeviceId(call) : std::nullopt) {
    // 256 random bits; the store keeps only their digest, so a copy of the database logs no one in.
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    // The macro's size includes the terminating zero: 32 bytes become 43 characters, so the array
    // holds 44. With its prefix the token has 47 characters.
    char text[sodium_base64_ENCODED_LEN(sizeof secret, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, secret, sizeof secret, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    const std::string token = std::string("dv1.") + text;
    // The digest covers the whole token with its prefix, and loginDevice hashes the received text
    // unchanged. Altering the prefix or the digest on one side alone would lock out every device.
    // The expiry is an absolute time in Unix seconds.
    parts_.store->saveDeviceToken(accountId, *deviceId, hexDigest(token), nowUnix() + kDeviceTokenLifetime.count());
    reply["deviceToken"] = token;
    reply["deviceTokenExpiresIn"] = kDeviceTokenLifetime.count();
  }
  return reply;
}

// Answers with the longer of the two waits: 30 seconds for the key and 45 for the address give 45,
// so a client that obeys is not refused again by the other limit. An empty key skips the first
// limiter, for calls where no account is known yet. Nothing is counted here; the callers record.
void AccountEndpoints::checkAttempts(AttemptLimiter& perKey, const std::string& key, AttemptLimiter& perAddress,
                                     const std::string& address) const {
  const auto wait = std::max(key.empty() ? std::chrono::seconds(0) : perKey.retryAfter(key),
                             perAddress.retryAfter(address));
  if (wait.count() > 0) {
    throw ApiError{429, "too_many_attempts",
                   "Too many attempts; try again in " + std::to_string(wait.count()) + " seconds",
                   {{"Retry-After", std::to_string(wait.count())}}};
  }
}

// Counts in the two failed-login limiters, whichever ones checkAttempts was given. With an empty
// key only the address is charged.
void AccountEndpoints::recordFailure(const std::string& key, const std::string& address) {
  if (!key.empty()) parts_.failedLoginsPerAccount.record(key);
  parts_.failedLoginsPerAddress.record(address);
}

// Finds the account of a custom id and, if asked, creates it. One store call does both, with a
// fresh id passed along in case it is needed.
nlohmann::json AccountEndpoints::loginCustom(const BackendCall& call) {
  const auto customId = call.body.string("customId", kMaxCustomIdBytes);
  if (!isPrintableText(customId)) badField("customId", "may not contain control characters");
  const std::string& address = call.request.remoteAddress;
  const bool create = call.body.boolean("createAccount", false);
  // An address past its new accounts may still log in to the ones it has.
  const auto wait = create ? parts_.guestAccountsPerAddress.retryAfter(address) : std::chrono::seconds(0);
  const auto lookup = parts_.store->accountForCustomId(customId, create && wait.count() == 0, newAccountId());
  // Must come before the 404: here the account is missing because creation was held back, and the
  // client should wait rather than believe the id is unknown.
  if (!lookup.accountId && wait.count() > 0) {
    throw ApiError{429, "too_many_accounts",
                   "Too many new accounts from this address; try again in " + std::to_string(wait.count()) + " seconds",
                   {{"Retry-After", std::to_string(wait.count())}}};
  }
  if (!lookup.accountId) throw ApiError{404, "account_not_found", "No account has this custom id", {}};
  // Only real creations use up the allowance; logging in to an existing guest account costs
  // nothing.
  if (lookup.created) parts_.guestAccountsPerAddress.record(address);
  return sessionReply(call, *lookup.accountId, lookup.created, "custom");
}

nlohmann::json AccountEndpoints::loginEmail(const BackendCall& call) {
  const std::string email = readEmail(call);
  const auto password = call.body.string("password", kMaxPasswordBytes);
  // The prefix keeps this key apart from the "account:" keys that changePassword puts into the
  // same limiter and the same turns.
  const std::string key = "email:" + email;
  checkAttempts(parts_.failedLoginsPerAccount, key, parts_.failedLoginsPerAddress, call.request.remoteAddress);
  // Held until the function returns, so it covers the slow verify and the failure count. A second
  // login for the same address is turned away instead of hashing alongside.
  const TurnsPerKey::Turn turn(parts_.hashTurns, key);
  if (!turn.held()) throw kTooManyAtOnce;
  const auto credential = parts_.store->emailCredential(email);
  // An unknown address is checked against a decoy hash so it answers as slowly as a wrong password.
  const auto check = parts_.hasher.verify(credential ? credential->passwordHash : "", password);
  if (check == PasswordHasher::Check::Busy) throw kBusy;
  // For an unknown address verify must not answer Match, because credential is dereferenced after
  // this check.
  if (check != PasswordHasher::Check::Match) {
    recordFailure(key, call.request.remoteAddress);
    throw ApiError{401, "invalid_credentials", "The e-mail address or the password is wrong", {}};
  }
  // Clears the account's failures but leaves those of the address, so logging in to one account
  // does not renew an address's allowance for guessing at others.
  parts_.failedLoginsPerAccount.forget(key);
  return sessionReply(call, credential->accountId, false, "email", true);
}

// Creates an e-mail account and logs it in. The address is not looked up beforehand; the store's
// refusal at creation decides, so two registrations cannot both pass an earlier check.
nlohmann::json AccountEndpoints::registerEmail(const BackendCall& call) {
  const std::string email = readEmail(call);
  const std::string password = readNewPassword(call);
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  // The same key as in loginEmail, so a login and a registration for one address do not hash at
  // the same time.
  const TurnsPerKey::Turn turn(parts_.hashTurns, "email:" + email);
  if (!turn.held()) throw kTooManyAtOnce;
  const auto hash = parts_.hasher.hash(password);
  if (!hash) throw kBusy;
  const std::string accountId = newAccountId();
  if (!parts_.store->createEmailAccount(accountId, email, *hash)) {
    // A taken address counts as a failure, so trying out addresses to see which are registered
    // uses up the caller's allowance.
    recordFailure("", call.request.remoteAddress);
    throw ApiError{409, "email_taken", "This e-mail address is already registered", {}};
  }
  return sessionReply(call, accountId, true, "register", true);
}

// Charges a refused token to the caller's address but does not look at the limit itself; both
// callers run checkAttempts first. A server without social logins answers 403 and counts nothing.
std::string AccountEndpoints::socialUser(const BackendCall& call) {
  const auto token = call.body.string("accessToken", kMaxTokenBytes);
  if (!parts_.social) {
    throw ApiError{403, "social_login_unavailable", "This server accepts no social-network logins", {}};
  }
  auto user = parts_.social->userOfAccessToken(token);
  if (!user) {
    recordFailure("", call.request.remoteAddress);
    throw ApiError{401, "invalid_access_token", "The social-network access token is expired or not genuine", {}};
  }
  return *user;
}

nlohmann::json AccountEndpoints::loginSocial(const BackendCall& call) {
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto userId = socialUser(call);
  // Without createAccount in the body an unknown user gets the 404 below, which is not counted as
  // a failure, since the access token was genuine.
  const auto lookup = parts_.store->accountForSocialUser(userId, call.body.boolean("createAccount", false),
                                                         newAccountId());
  if (!lookup.accountId) throw ApiError{404, "account_not_found", "No account is linked to this social user", {}};
  auto reply = sessionReply(call, *lookup.accountId, lookup.created, "social");
  reply["socialUserId"] = userId;
  return reply;
}

nlohmann::json AccountEndpoints::linkSocial(const BackendCall& call) {
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto userId = socialUser(call);
  const bool force = call.body.boolean("forceLink", false);
  // Read before linking, because afterwards the user belongs to the caller and the former owner
  // could no longer be named. Creation is off, so this lookup makes no account.
  const auto previous = parts_.store->accountForSocialUser(userId, false, "").accountId;
  switch (parts_.store->linkSocialUser(userId, call.accountId, force)) {
    case LinkOutcome::TakenByOther:
      throw ApiError{409, "link_taken",
                     "This social account is linked to another player; send forceLink to take it over", {}};
    case LinkOutcome::NoAccount:
      throw ApiError{401, "unauthorized", "The session's account no longer exists", {}};
    case LinkOutcome::Linked:
    case LinkOutcome::AlreadyLinked:
      break;
  }
  // True only for a takeover: with a previous owner A and caller B it is logged and reported,
  // while a user already linked to B gives takenOver false.
  if (previous && *previous != call.accountId) {
    backendLog("social user linked to " + call.accountId + ", taken over from " + *previous);
  }
  return {{"accountId", call.accountId},
          {"socialUserId", userId},
          {"linked", true},
          {"takenOver", previous.has_value() && *previous != call.accountId}};
}

std::string AccountEndpoints::recoveryFingerprint(const std::string& passwordHash) const {
  // Ties a recovery code to the password it replaces: once the password changes, the code is void.
  return hexDigest(passwordHash, 16);
}

nlohmann::json AccountEndpoints::sendRecovery(const BackendCall& call) {
  const std::string email = readEmail(call);
  checkAttempts(parts_.recoveriesPerEmail, email, parts_.recoveriesPerAddress, call.request.remoteAddress);
  // Recorded before the account lookup, so known and unknown addresses reach the limit alike.
  // Every request counts, including one whose mail then fails.
  parts_.recoveriesPerEmail.record(email);
  parts_.recoveriesPerAddress.record(call.request.remoteAddress);
  // The answer is the same whether or not an account uses the address, so the endpoint cannot
  // be used to find out who plays.
  const nlohmann::json reply = {{"sent", true}};
  const auto credential = parts_.store->emailCredential(email);
  if (!credential) return reply;
  // The subject is the account id, a colon and the fingerprint of the present password hash;
  // resetPassword takes it apart again. No code is stored.
  const std::string code = parts_.tokens.issue(
      "recovery", credential->accountId + ":" + recoveryFingerprint(credential->passwordHash), kRecoveryLifetime);
  MailMessage mail{parts_.mailFrom, email, "Quorvana account recovery",
                   "Someone asked to reset the password of the Quorvana account that uses this address.\n\n"
                   "Your recovery code, valid for one hour and for one use:\n\n" +
                       code +
                       "\n\nEnter it with a new password to choose a new one. If you did not ask for this, "
                       "ignore this mail; your password stays as it is.\n"};
  std::string error;
  if (!parts_.mailer->send(mail, error)) {
    backendLog("recovery mail for account " + credential->accountId + " not sent: " + error);
    throw ApiError{503, "mail_unavailable", "The recovery mail could not be sent; try again later", {}};
  }
  backendLog("recovery mail sent for account " + credential->accountId);
  return reply;
}

// Trades a recovery code for a new password. It issues no session; the client logs in afterwards
// with the new password.
nlohmann::json AccountEndpoints::resetPassword(const BackendCall& call) {
  const auto code = call.body.string("code", kMaxTokenBytes);
  const std::string password = readNewPassword(call);
  // One error for every way a code can fail, so the answer does not tell a forged code from a used
  // one.
  const ApiError invalid{400, "invalid_code", "The recovery code is wrong, expired or already used", {}};
  const auto subject = parts_.tokens.verify("recovery", code);
  // Stays npos both when the token does not verify and when its subject has no colon. With a
  // 16-digit id the colon is at 16, the id is characters 0 to 15 and the fingerprint starts at 17.
  const auto colon = subject ? subject->find(':') : std::string::npos;
  if (colon == std::string::npos) throw invalid;
  const std::string accountId = subject->substr(0, colon);
  const auto current = parts_.store->passwordHashOf(accountId);
  if (!current || recoveryFingerprint(*current) != subject->substr(colon + 1)) throw invalid;
  const auto hash = parts_.hasher.hash(password);
  if (!hash) throw kBusy;
  parts_.generations.forget(accountId);
  // Passes the hash the code was checked against, so of two resets using the same code only one
  // replaces it. The generation is forgotten before and after the write, and ahead of the check on
  // its result, so a lost race drops it too.
  const bool replaced = parts_.store->replacePasswordHash(accountId, *current, *hash);  // revokes every token
  parts_.generations.forget(accountId);
  if (!replaced) throw invalid;  // a racing reset won
  backendLog("password reset for account " + accountId + "; its sessions and devices are logged out");
  return {{"accountId", accountId}};
}

// Looks the token up by its digest. No account is known until that succeeds, so only the address
// is limited. The reply brings no new device token; the client keeps the one it has.
nlohmann::json AccountEndpoints::loginDevice(const BackendCall& call) {
  const auto token = call.body.string("deviceToken", kMaxTokenBytes);
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto accountId = parts_.store->accountForDeviceToken(hexDigest(token), nowUnix());
  if (!accountId) {
    recordFailure("", call.request.remoteAddress);
    throw ApiError{401, "invalid_device_token", "This device is no longer logged in; log in with the password", {}};
  }
  return sessionReply(call, *accountId, false, "device");
}

nlohmann::json AccountEndpoints::logout(const BackendCall& call) {
  const bool everywhere = call.body.boolean("everywhere", false);
  // The device id is read even when everywhere is set, so a malformed one is refused either way.
  // Removing the single device is skipped then, as revoke is told to cover them all.
  if (const auto deviceId = readDeviceId(call); deviceId && !everywhere) {
    parts_.store->removeDevice(call.accountId, *deviceId);
  }
  parts_.generations.revoke(call.accountId, everywhere);
  return {{"loggedOut", true}};
}

// Replaces the password of the logged-in account after checking the old one. A session alone is
// not enough, and wrong guesses are limited as they are at login.
nlohmann::json AccountEndpoints::changePassword(const BackendCall& call) {
  const auto current = call.body.string("currentPassword", kMaxPasswordBytes);
  auto password = call.body.string("newPassword", kMaxPasswordBytes);
  if (utf8Length(password) < kMinPasswordCharacters) {
    throw ApiError{400, "invalid_password", "The password must have at least 6 characters", {}};
  }
  const std::string key = "account:" + call.accountId;
  checkAttempts(parts_.failedLoginsPerAccount, key, parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const TurnsPerKey::Turn turn(parts_.hashTurns, key);
  if (!turn.held()) throw kTooManyAtOnce;
  // Read after the turn is taken; this exact hash is handed to replacePasswordHash below, which
  // refuses if another call has replaced it in between.
  const auto stored = parts_.store->passwordHashOf(call.accountId);
  if (!stored) throw ApiError{409, "no_password", "This account logs in without a password", {}};
  const auto check = parts_.hasher.verify(*stored, current);
  if (check == PasswordHasher::Check::Busy) throw kBusy;
  if (check != PasswordHasher::Check::Match) {
    recordFailure(key, call.request.remoteAddress);
    throw ApiError{401, "invalid_credentials", "The current password is wrong", {}};
  }
  const auto hash = parts_.hasher.hash(password);
  if (!hash) throw kBusy;
  parts_.generations.forget(call.accountId);
  const bool replaced = parts_.store->replacePasswordHash(call.accountId, *stored, *hash);
  parts_.generations.forget(call.accountId);
  if (!replaced) throw ApiError{409, "password_changed", "The password was changed meanwhile; log in again", {}};
  backendLog("password changed for account " + call.accountId + "; its other sessions and devices are logged out");
  // Runs after the replacement, so the caller gets a token of the new generation in place of the
  // one just voided, and a new device token if the body names a device.
  return sessionReply(call, call.accountId, false, "password_change", true);
}

nlohmann::json AccountEndpoints::listDevices(const BackendCall& call) {
  // Starts as an array so that an account without devices answers [] rather than null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& device : parts_.store->devices(call.accountId)) {
    list.push_back({{"deviceId", device.deviceId}, {"createdAt", device.createdAt}, {"lastUsedAt", device.lastUsedAt}});
  }
  return {{"devices", std::move(list)}};
}

nlohmann::json AccountEndpoints::revokeDevice(const BackendCall& call) {
  // Makes the same call as a logout everywhere and ignores any deviceId. Revoking one device,
  // below, leaves the account's generation alone, so sessions already issued go on working.
  if (call.body.boolean("all", false)) {
    parts_.generations.revoke(call.accountId, true);
    return {{"revoked", true}};
  }
  const auto deviceId = readDeviceId(call);
  // The dereference below relies on badField not returning.
  if (!deviceId) badField("deviceId", "is missing");
  return {{"revoked", parts_.store->removeDevice(call.accountId, *deviceId)}};
}

}  // namespace quorvana::server
