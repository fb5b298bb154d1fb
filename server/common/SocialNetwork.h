#pragma once
// The social network as the backend needs it: it checks the access tokens of social logins,
// knows whose friend a user is, and answers the calls under /social/ that the game makes to
// it directly. Implemented by the stand-in (server/social); the backend knows only this.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/common/HttpExchange.h"

namespace quorvana::server {

class SocialNetwork {
 public:
  virtual ~SocialNetwork() = default;
  // Any request under /social/; refusals throw ApiError.
  virtual HttpResponse handle(const HttpRequest& request) const = 0;
  // The user a genuine, unexpired access token was issued to.
  virtual std::optional<std::string> userOfAccessToken(std::string_view token) const = 0;
  // The user's friends' ids; empty for an unknown user.
  virtual std::vector<std::string> friendsOf(std::string_view userId) const = 0;
};

}  // namespace quorvana::server
