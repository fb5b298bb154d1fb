#pragma once
// The account flows: logins by custom id, e-mail/password and social-network token (each
// creating the account on request), registration, linking a social-network user to the
// logged-in account, and password recovery by mail. Every login answers the account id,
// whether the account was just created, and a session token.

#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"

namespace quorvana::server {

class AccountEndpoints {
 public:
  explicit AccountEndpoints(BackendParts& parts) : parts_(parts) {}

  nlohmann::json loginCustom(const BackendCall& call);
  nlohmann::json loginEmail(const BackendCall& call);
  nlohmann::json registerEmail(const BackendCall& call);
  nlohmann::json loginSocial(const BackendCall& call);
  nlohmann::json linkSocial(const BackendCall& call);  // needs a session
  nlohmann::json sendRecovery(const BackendCall& call);
  nlohmann::json resetPassword(const BackendCall& call);
  // The login without the password: a device token handed out by an earlier e-mail login.
  nlohmann::json loginDevice(const BackendCall& call);
  // These need a session. A logout (and a password change) void every session of the account
  // and the room and chat tokens issued with them.
  nlohmann::json logout(const BackendCall& call);
  nlohmann::json changePassword(const BackendCall& call);
  nlohmann::json listDevices(const BackendCall& call);
  nlohmann::json revokeDevice(const BackendCall& call);

 private:
  // A fresh session of a login by `method`, with its log line (no secret in it); with a device
  // id in the body and `withDevice`, also the device's (new) device token.
  nlohmann::json sessionReply(const BackendCall& call, const std::string& accountId, bool created, const char* method,
                              bool withDevice = false) const;
  // Throws 429 while the key or the caller's address is locked out.
  void checkAttempts(AttemptLimiter& perKey, const std::string& key, AttemptLimiter& perAddress,
                     const std::string& address) const;
  void recordFailure(const std::string& key, const std::string& address);
  // The social user of the body's access token, checked by the social network.
  std::string socialUser(const BackendCall& call);
  std::string recoveryFingerprint(const std::string& passwordHash) const;

  BackendParts& parts_;
};

// A fresh random account id: 16 upper-case hexadecimal digits.
std::string newAccountId();

}  // namespace quorvana::server
