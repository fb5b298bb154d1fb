/*
 * Decides whether an auth message proves its user name, going from cheap checks to costlier ones:
 * fields present, sizes in bounds, token claims, then the account's current generation. The first
 * failure sets the reason and returns; the identity is written only once everything has passed.
 */
#include "server/net/ClientAuth.h"

#include <nlohmann/json.hpp>

#include "server/backend/BackendApi.h"
#include "server/common/ServiceTokens.h"
#include "server/rooms/Room.h"

namespace quorvana::server::net {

bool authenticate(const nlohmann::json& message, const TokenCheck& check, const char* audience,
                  ClientIdentity& identity, std::string& why) {
  auto text = [&](const char* key) -> const std::string* {
    auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
  };
  const std::string* user = text("username");
  const std::string* token = text("Token");
  const std::string* version = text("appVersion");
  if (!user || !token || !version) {
    why = "auth needs the texts username, Token and appVersion";
    return false;
  }
  rooms::RoomLimits limits;
  // A version of 32 bytes passes and one of 33 does not. Sizes are bounded before the token is
  // examined.
  if (!rooms::validName(*user, limits) || version->empty() || version->size() > 32 || token->size() > 4096) {
    why = "username or appVersion out of bounds";
    return false;
  }
  if (!check.tokens) {
    why = "authentication is not configured";
    return false;
  }
  const auto claims = check.tokens->claims(audience, *token);
  if (!claims || claims->accountId != *user) {
    why = "the token is not valid for this user";
    return false;
  }
  if (check.backend) {
    const auto generation = check.backend->tokenGeneration(claims->accountId);
    // No known generation counts as a mismatch. A token carrying generation 3 is refused once the
    // backend reports 4.
    if (!generation || *generation != claims->generation) {
      why = "the token was revoked: fetch a new one";
      return false;
    }
  }
  identity.userName = *user;
  identity.appVersion = *version;
  return true;
}

}  // namespace quorvana::server::net
