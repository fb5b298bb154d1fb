#include "server/backend/AccountEndpoints.h"

#include <sodium.h>

#include <algorithm>

#include "server/backend/BackendLog.h"
#include "server/log/Log.h"
#include "server/backend/InputRules.h"

namespace quorvana::server {
namespace {

constexpr std::size_t kMaxTokenBytes = 1024;

const ApiError kBusy{503, "busy", "The server is busy; try again in a moment", {{"Retry-After", "2"}}};

std::string readEmail(const BackendCall& call) {
  const auto email = normalizeEmail(call.body.string("email", kMaxEmailBytes));
  if (!email) throw ApiError{400, "invalid_email", "Invalid e-mail address", {}};
  return *email;
}

std::string readNewPassword(const BackendCall& call) {
  auto password = call.body.string("password", kMaxPasswordBytes);
  if (utf8Length(password) < kMinPasswordCharacters) {
    throw ApiError{400, "invalid_password", "The password must have at least 6 characters", {}};
  }
  return password;
}

}  // namespace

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

nlohmann::json AccountEndpoints::sessionReply(const std::string& accountId, bool created, const char* method) const {
  logLine(LogLevel::Info, "login", {{"account", accountId}, {"method", method}, {"created", created ? "true" : "false"}});
  return {{"accountId", accountId},
          {"newlyCreated", created},
          {"sessionToken", parts_.tokens.issue("session", accountId, kSessionLifetime)},
          {"expiresIn", kSessionLifetime.count()}};
}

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

void AccountEndpoints::recordFailure(const std::string& key, const std::string& address) {
  if (!key.empty()) parts_.failedLoginsPerAccount.record(key);
  parts_.failedLoginsPerAddress.record(address);
}

nlohmann::json AccountEndpoints::loginCustom(const BackendCall& call) {
  const auto customId = call.body.string("customId", kMaxCustomIdBytes);
  if (!isPrintableText(customId)) badField("customId", "may not contain control characters");
  const auto lookup = parts_.store->accountForCustomId(customId, call.body.boolean("createAccount", false),
                                                       newAccountId());
  if (!lookup.accountId) throw ApiError{404, "account_not_found", "No account has this custom id", {}};
  return sessionReply(*lookup.accountId, lookup.created, "custom");
}

nlohmann::json AccountEndpoints::loginEmail(const BackendCall& call) {
  const std::string email = readEmail(call);
  const auto password = call.body.string("password", kMaxPasswordBytes);
  const std::string key = "email:" + email;
  checkAttempts(parts_.failedLoginsPerAccount, key, parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto credential = parts_.store->emailCredential(email);
  // An unknown address is checked against a decoy hash so it answers as slowly as a wrong password.
  const auto check = parts_.hasher.verify(credential ? credential->passwordHash : "", password);
  if (check == PasswordHasher::Check::Busy) throw kBusy;
  if (check != PasswordHasher::Check::Match) {
    recordFailure(key, call.request.remoteAddress);
    throw ApiError{401, "invalid_credentials", "The e-mail address or the password is wrong", {}};
  }
  parts_.failedLoginsPerAccount.forget(key);
  return sessionReply(credential->accountId, false, "email");
}

nlohmann::json AccountEndpoints::registerEmail(const BackendCall& call) {
  const std::string email = readEmail(call);
  const std::string password = readNewPassword(call);
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto hash = parts_.hasher.hash(password);
  if (!hash) throw kBusy;
  const std::string accountId = newAccountId();
  if (!parts_.store->createEmailAccount(accountId, email, *hash)) {
    recordFailure("", call.request.remoteAddress);
    throw ApiError{409, "email_taken", "This e-mail address is already registered", {}};
  }
  return sessionReply(accountId, true, "register");
}

SocialGrant AccountEndpoints::socialGrant(const BackendCall& call) {
  const auto token = call.body.string("accessToken", kMaxTokenBytes);
  auto grant = parts_.social.verifyAccessToken(token);
  if (!grant) {
    recordFailure("", call.request.remoteAddress);
    throw ApiError{401, "invalid_access_token", "The social-network access token is expired or not genuine", {}};
  }
  return *grant;
}

nlohmann::json AccountEndpoints::loginSocial(const BackendCall& call) {
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto grant = socialGrant(call);
  const auto lookup = parts_.store->accountForSocialUser(grant.userId, call.body.boolean("createAccount", false),
                                                         newAccountId());
  if (!lookup.accountId) throw ApiError{404, "account_not_found", "No account is linked to this social user", {}};
  auto reply = sessionReply(*lookup.accountId, lookup.created, "social");
  reply["socialUserId"] = grant.userId;
  return reply;
}

nlohmann::json AccountEndpoints::linkSocial(const BackendCall& call) {
  checkAttempts(parts_.failedLoginsPerAccount, "", parts_.failedLoginsPerAddress, call.request.remoteAddress);
  const auto grant = socialGrant(call);
  const bool force = call.body.boolean("forceLink", false);
  const auto previous = parts_.store->accountForSocialUser(grant.userId, false, "").accountId;
  switch (parts_.store->linkSocialUser(grant.userId, call.accountId, force)) {
    case LinkOutcome::TakenByOther:
      throw ApiError{409, "link_taken",
                     "This social account is linked to another player; send forceLink to take it over", {}};
    case LinkOutcome::NoAccount:
      throw ApiError{401, "unauthorized", "The session's account no longer exists", {}};
    case LinkOutcome::Linked:
    case LinkOutcome::AlreadyLinked:
      break;
  }
  if (previous && *previous != call.accountId) {
    backendLog("social user linked to " + call.accountId + ", taken over from " + *previous);
  }
  return {{"accountId", call.accountId},
          {"socialUserId", grant.userId},
          {"linked", true},
          {"takenOver", previous.has_value() && *previous != call.accountId}};
}

std::string AccountEndpoints::recoveryFingerprint(const std::string& passwordHash) const {
  // Ties a recovery code to the password it replaces: once the password changes, the code is void.
  unsigned char digest[16];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(passwordHash.data()),
                     passwordHash.size(), nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

nlohmann::json AccountEndpoints::sendRecovery(const BackendCall& call) {
  const std::string email = readEmail(call);
  checkAttempts(parts_.recoveriesPerEmail, email, parts_.recoveriesPerAddress, call.request.remoteAddress);
  parts_.recoveriesPerEmail.record(email);
  parts_.recoveriesPerAddress.record(call.request.remoteAddress);
  // The answer is the same whether or not an account uses the address, so the endpoint cannot
  // be used to find out who plays.
  const nlohmann::json reply = {{"sent", true}};
  const auto credential = parts_.store->emailCredential(email);
  if (!credential) return reply;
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

nlohmann::json AccountEndpoints::resetPassword(const BackendCall& call) {
  const auto code = call.body.string("code", kMaxTokenBytes);
  const std::string password = readNewPassword(call);
  const ApiError invalid{400, "invalid_code", "The recovery code is wrong, expired or already used", {}};
  const auto subject = parts_.tokens.verify("recovery", code);
  const auto colon = subject ? subject->find(':') : std::string::npos;
  if (colon == std::string::npos) throw invalid;
  const std::string accountId = subject->substr(0, colon);
  const auto current = parts_.store->passwordHashOf(accountId);
  if (!current || recoveryFingerprint(*current) != subject->substr(colon + 1)) throw invalid;
  const auto hash = parts_.hasher.hash(password);
  if (!hash) throw kBusy;
  if (!parts_.store->replacePasswordHash(accountId, *current, *hash)) throw invalid;  // a racing reset won
  backendLog("password reset for account " + accountId);
  return {{"accountId", accountId}};
}

}  // namespace quorvana::server
