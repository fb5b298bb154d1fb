#pragma once
// The social network over quorvana-server's stand-in (docs/protocol.md, "Social stand-in"):
// JSON over HTTP under /social/, the access token sent as a bearer token. The token is kept
// sealed in the device's credential store, so a stored social login survives a restart; it
// is never logged. Pictures are downloaded and read as PNG.
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpTransport.h"
#include "platform/services/SocialNetwork.h"

namespace quorvana {

class CredentialStore;

class NetSocialNetwork final : public SocialNetworkService {
 public:
  // `server`: "http://host:port"; `credentials` may be null (the token then lives in memory).
  NetSocialNetwork(NetLoop& loop, World& world, std::string server, std::shared_ptr<CredentialStore> credentials);

  void logIn(const std::string& userId, const std::vector<std::string>& permissions,
             std::function<void(SocialAnswer, bool loggedIn)> done) override;
  std::optional<SocialAccessToken> currentToken() const override;
  void logOut() override;
  void myName(std::function<void(SocialAnswer, std::string name)> done) override;
  void myPicture(int width, int height, std::function<void(SocialAnswer, std::string url)> done) override;
  void invitableFriends(std::function<void(SocialAnswer, std::vector<SocialFriend>)> done) override;
  void appRequest(const std::string& message, const std::vector<std::string>& to,
                  std::function<void(SocialAppRequestAnswer)> done) override;
  void shareLink(const std::string& link, const std::string& title, std::function<void(SocialAnswer)> done) override;
  void downloadPicture(const std::string& url, std::function<void(std::optional<Picture>)> done) override;

 private:
  void request(const std::string& method, const std::string& path, std::string body, std::function<void(const HttpReply&)> done);
  std::string absolute(const std::string& url) const;

  HttpTransport http_;
  std::string server_;
  std::shared_ptr<CredentialStore> credentials_;
  std::optional<SocialAccessToken> token_;
};

}  // namespace quorvana
