#pragma once
// The social network's requests answered from the SocialDirectory, under /social/: login with
// permissions, the graph requests for the player's name and picture and for invitable friends,
// the pictures themselves, app requests (invitations) and link shares. It lets the game's
// social features run end to end without the real network. Refusals throw ApiError.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "server/common/SocialNetwork.h"
#include "server/social/SocialDirectory.h"

namespace quorvana::server {

class SocialStandIn final : public SocialNetwork {
 public:
  // `isPlaying(socialUserId)` tells whether a social user already has a game account; such
  // friends are not invitable.
  SocialStandIn(SocialDirectory directory, std::function<bool(const std::string&)> isPlaying);

  // The stand-in of a server: the test users of `dataDir`/social-users.json (else the built-in
  // ones) and a token key of this run only, so its tokens die with it and no other server (nor
  // this one restarted without it) accepts them. nullptr and the reason in `error`.
  static std::unique_ptr<SocialStandIn> open(const std::filesystem::path& dataDir,
                                             std::function<bool(const std::string&)> isPlaying, std::string& error);

  HttpResponse handle(const HttpRequest& request) const override;
  std::optional<std::string> userOfAccessToken(std::string_view token) const override;
  std::vector<std::string> friendsOf(std::string_view userId) const override;

 private:
  HttpResponse login(const HttpRequest& request) const;
  HttpResponse me(const HttpRequest& request) const;
  HttpResponse invitableFriends(const HttpRequest& request) const;
  HttpResponse picture(const HttpRequest& request) const;
  HttpResponse appRequest(const HttpRequest& request) const;
  HttpResponse share(const HttpRequest& request) const;
  SocialGrant grantOf(const HttpRequest& request) const;

  SocialDirectory directory_;
  std::function<bool(const std::string&)> isPlaying_;
};

}  // namespace quorvana::server
