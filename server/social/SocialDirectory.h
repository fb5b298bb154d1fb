#pragma once
// The test users of the social-network stand-in and the access tokens it hands out. A token
// names its user and the permissions granted at login and is signed like the backend's own
// tokens (audience "social"), so the backend can check a social login without trusting any
// user id the client sends.

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/common/ServiceTokens.h"

namespace quorvana::server {

struct SocialUser {
  std::string id;     // decimal digits
  std::string name;
  std::string email;
  std::vector<std::string> friends;  // ids; friendship is mutual
};

struct SocialGrant {
  std::string userId;
  std::vector<std::string> permissions;
  bool allows(std::string_view permission) const;
};

class SocialDirectory {
 public:
  static constexpr std::chrono::seconds kTokenLifetime{24 * 3600};

  SocialDirectory(std::vector<SocialUser> users, std::string tokenKey);

  // Eight test users with a few friendships among them.
  static std::vector<SocialUser> builtInUsers();
  // The users of `file` ({"users":[{"id","name","email","friends":[ids]}]}) when it exists,
  // else the built-in ones; nullopt and the reason in `error` when the file is unusable.
  static std::optional<std::vector<SocialUser>> loadUsers(const std::filesystem::path& file, std::string& error);

  const SocialUser* user(std::string_view id) const;
  std::string issueAccessToken(const SocialUser& user, const std::vector<std::string>& permissions) const;
  // The grant of a genuine, unexpired access token.
  std::optional<SocialGrant> verifyAccessToken(std::string_view token) const;

 private:
  std::map<std::string, SocialUser, std::less<>> users_;
  ServiceTokens tokens_;
};

}  // namespace quorvana::server
