#pragma once
// The first message of every room and chat connection: {"type":"auth","username":...,
// "Token":...,"appVersion":...}. The token must be one the backend issued for this service
// and for exactly this user name.

#include <string>

#include <nlohmann/json_fwd.hpp>

namespace quorvana::server {
class ServiceTokens;
}

namespace quorvana::server::net {

struct ClientIdentity {
  std::string userName;
  std::string appVersion;
};

// Checks an auth message against `audience` ("rooms" or "chat"). On failure returns false
// with a reason fit to send back (never the token itself).
bool authenticate(const nlohmann::json& message, const ServiceTokens* tokens, const char* audience,
                  ClientIdentity& identity, std::string& why);

}  // namespace quorvana::server::net
