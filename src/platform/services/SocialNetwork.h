#pragma once
// The social network as the game sees it: the login dialog with read permissions and the
// current access token, the graph requests for the player's name and picture and for the
// friends who do not play yet, invitations (app requests), link shares and picture downloads.
// Answers arrive later, on the world's main thread, never inside the call.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Picture.h"

namespace quorvana {

struct SocialAccessToken {
  std::string token;  // a secret: never logged
  std::string userId;
};

struct SocialAnswer {
  bool ok = false;
  std::string error;  // the service's message when !ok
};

struct SocialFriend {
  std::string id, name, pictureUrl;
};

struct SocialAppRequestAnswer {
  bool cancelled = false;
  std::string error;  // empty: sent
  std::string raw;    // the answer as text, for the log
};

class SocialNetworkService {
 public:
  virtual ~SocialNetworkService() = default;

  // The login dialog: `userId` is who the player chose in it (empty: he closed it). Answers
  // whether he is logged in now; the token is then current (and kept across restarts).
  virtual void logIn(const std::string& userId, const std::vector<std::string>& permissions,
                     std::function<void(SocialAnswer, bool loggedIn)> done) = 0;
  virtual std::optional<SocialAccessToken> currentToken() const = 0;
  // Forgets the token here and on this device's storage.
  virtual void logOut() = 0;

  // "me?fields=name": the name.
  virtual void myName(std::function<void(SocialAnswer, std::string name)> done) = 0;
  // "/me?fields=picture.width(W).height(H)": the picture's address.
  virtual void myPicture(int width, int height, std::function<void(SocialAnswer, std::string url)> done) = 0;
  // "/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)".
  virtual void invitableFriends(std::function<void(SocialAnswer, std::vector<SocialFriend>)> done) = 0;
  virtual void appRequest(const std::string& message, const std::vector<std::string>& to,
                          std::function<void(SocialAppRequestAnswer)> done) = 0;
  virtual void shareLink(const std::string& link, const std::string& title, std::function<void(SocialAnswer)> done) = 0;
  // A picture at an address the graph gave; nullopt when it could not be had or read.
  virtual void downloadPicture(const std::string& url, std::function<void(std::optional<Picture>)> done) = 0;
};

}  // namespace quorvana
