#pragma once
// The first message of every room and chat connection: {"type":"auth","username":...,
// "Token":...,"appVersion":...}. The token must be one the backend issued for this service
// and for exactly this user name, and (when the backend is known) with the account's current
// token generation, so a logout or a password change voids it.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quorvana::server {
class BackendApi;
class ServiceTokens;
}  // namespace quorvana::server

namespace quorvana::server::net {

// What a room or chat token is checked against. No tokens: every client is refused. No
// backend: the generation is not checked (a server without accounts).
struct TokenCheck {
  TokenCheck(const ServiceTokens* signer = nullptr, BackendApi* accounts = nullptr)  // NOLINT: implicit by design
      : tokens(signer), backend(accounts) {}
  const ServiceTokens* tokens;
  BackendApi* backend;
};

struct ClientIdentity {
  std::string userName;
  std::string appVersion;
};

// Checks an auth message against `audience` ("rooms" or "chat"). On failure returns false
// with a reason fit to send back (never the token itself).
bool authenticate(const nlohmann::json& message, const TokenCheck& check, const char* audience,
                  ClientIdentity& identity, std::string& why);

}  // namespace quorvana::server::net
