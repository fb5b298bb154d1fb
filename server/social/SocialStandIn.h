#pragma once
// The social network's requests answered from the SocialDirectory, under /social/: login with
// permissions, the graph requests for the player's name and picture and for invitable friends,
// the pictures themselves, app requests (invitations) and link shares. It lets the game's
// social features run end to end without the real network. Refusals throw ApiError.

#include <functional>
#include <string>

#include "server/backend/BackendApi.h"
#include "server/social/SocialDirectory.h"

namespace quorvana::server {

class SocialStandIn {
 public:
  // `isPlaying(socialUserId)` tells whether a social user already has a game account; such
  // friends are not invitable.
  SocialStandIn(const SocialDirectory& directory, std::function<bool(const std::string&)> isPlaying);

  // Any request under /social/.
  HttpResponse handle(const HttpRequest& request) const;

 private:
  HttpResponse login(const HttpRequest& request) const;
  HttpResponse me(const HttpRequest& request) const;
  HttpResponse invitableFriends(const HttpRequest& request) const;
  HttpResponse picture(const HttpRequest& request) const;
  HttpResponse appRequest(const HttpRequest& request) const;
  HttpResponse share(const HttpRequest& request) const;
  SocialGrant grantOf(const HttpRequest& request) const;

  const SocialDirectory& directory_;
  std::function<bool(const std::string&)> isPlaying_;
};

}  // namespace quorvana::server
