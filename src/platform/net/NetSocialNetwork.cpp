/*
 * Turns each social operation into one HTTP call and its reply into a SocialAnswer plus the value
 * asked for. JSON calls go through request(), which adds the server address and the bearer token;
 * picture downloads bypass it. Replies pass through parsed() and answerOf() before a method picks
 * out its own fields. The token is the state these calls share: the constructor restores it from
 * the credential store, a login replaces it and logOut() clears it.
 */
#include "platform/net/NetSocialNetwork.h"

#include <nlohmann/json.hpp>

#include "platform/net/PngPicture.h"
#include "platform/services/CredentialStore.h"

namespace quorvana {
namespace {

using nlohmann::json;

constexpr const char* kTokenKey = "social_token";  // "USERID TOKEN"

// The false argument makes the parser return a discarded value instead of throwing. That becomes
// null, in which text() finds no fields.
json parsed(const HttpReply& reply) {
  json body = json::parse(reply.body, nullptr, false);
  return body.is_discarded() ? json() : body;
}

// A missing key, a value that is not a string and an `object` that is not an object all read as
// empty, so callers need only one test.
std::string text(const json& object, const char* key) {
  auto it = object.is_object() ? object.find(key) : object.end();
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The transport error is tested first because without an answer there is no status to judge. An
// HTTP error prefers the server's own message; a failing 503 reply without one gives "status 503".
SocialAnswer answerOf(const HttpReply& reply, const json& body) {
  if (reply.transportError) return {false, reply.error.empty() ? "no answer" : reply.error};
  if (reply.httpError()) {
    const std::string message = text(body, "message");
    return {false, message.empty() ? "status " + std::to_string(reply.status) : message};
  }
  return {true, {}};
}

// Reads picture.data.url. Each level is checked before it is indexed, because operator[] on a
// const json requires the key to exist.
std::string pictureUrl(const json& object) {
  if (!object.is_object() || !object.contains("picture") || !object["picture"].is_object()) return {};
  const json& picture = object["picture"];
  return picture.contains("data") ? text(picture["data"], "url") : std::string();
}

}  // namespace

NetSocialNetwork::NetSocialNetwork(NetLoop& loop, World& world, std::string server, std::shared_ptr<CredentialStore> credentials)
    : http_(loop, world), server_(std::move(server)), credentials_(std::move(credentials)) {
  if (!credentials_) return;
  if (auto kept = credentials_->get(kTokenKey)) {
    // The split is at the first blank, so the user id must not contain one.
    const auto blank = kept->find(' ');
    // Both halves must be non-empty: "42 abc" gives user 42 with token abc, while " abc" and "42 "
    // are ignored and leave the client logged out.
    if (blank != std::string::npos && blank > 0 && blank + 1 < kept->size())
      token_ = SocialAccessToken{kept->substr(blank + 1), kept->substr(0, blank)};
  }
}

// rfind from position 0 is a prefix test. A full address stays as it is, and "/p/1.png" gets the
// server put in front.
std::string NetSocialNetwork::absolute(const std::string& url) const {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ? url : server_ + url;
}

void NetSocialNetwork::request(const std::string& method, const std::string& path, std::string body,
                               std::function<void(const HttpReply&)> done) {
  HttpCall call;
  call.method = method;
  call.url = server_ + path;
  call.body = std::move(body);
  if (method == "POST") call.contentType = "application/json";
  // The token is read when the call is made, so a later login or logout does not change a request
  // already sent. Without a token the header is left out.
  if (token_) call.headers.emplace_back("Authorization", "Bearer " + token_->token);
  http_.send(std::move(call), std::move(done));
}

// An empty `userId` sends a cancelled login instead. `done` gets the login outcome apart from the
// answer, since the server can answer properly and still not log the user in; an earlier token
// then stays in place.
void NetSocialNetwork::logIn(const std::string& userId, const std::vector<std::string>& permissions,
                             std::function<void(SocialAnswer, bool)> done) {
  json body{{"permissions", permissions}};
  if (userId.empty())
    body["cancel"] = true;
  else
    body["userId"] = userId;
  // The transport drops replies once this client is gone, so `this` is safe here.
  request("POST", "/social/login", body.dump(), [this, done = std::move(done)](const HttpReply& reply) {
    const json answer = parsed(reply);
    SocialAnswer result = answerOf(reply, answer);
    const bool loggedIn = result.ok && answer.value("loggedIn", false) && answer.contains("accessToken");
    if (loggedIn) {
      const json& token = answer["accessToken"];
      token_ = SocialAccessToken{text(token, "token"), text(token, "userId")};
      // Both parts are required: the bearer header needs the token, and the constructor would
      // reject a stored value with an empty half.
      if (token_->token.empty() || token_->userId.empty()) {
        token_.reset();
        done({false, "login answer without a token"}, false);
        return;
      }
      // The id goes first, in the order the constructor splits it.
      if (credentials_) credentials_->set(kTokenKey, token_->userId + " " + token_->token);
    }
    done(result, loggedIn);
  });
}

std::optional<SocialAccessToken> NetSocialNetwork::currentToken() const { return token_; }

// Clears both copies; a token left in the store would be restored by the next constructor. The
// server is not told.
void NetSocialNetwork::logOut() {
  token_.reset();
  if (credentials_) credentials_->remove(kTokenKey);
}

void NetSocialNetwork::myName(std::function<void(SocialAnswer, std::string)> done) {
  request("GET", "/social/graph/me?fields=name", {}, [done = std::move(done)](const HttpReply& reply) {
    const json body = parsed(reply);
    SocialAnswer result = answerOf(reply, body);
    const std::string name = text(body, "name");
    // Turns a good reply without a name into a failure, so an ok answer comes with a non-empty
    // name.
    if (result.ok && name.empty()) result = {false, "no name in the answer"};
    done(result, name);
  });
}

void NetSocialNetwork::myPicture(int width, int height, std::function<void(SocialAnswer, std::string)> done) {
  const std::string path = "/social/graph/me?fields=picture.width(" + std::to_string(width) + ").height(" + std::to_string(height) + ")";
  request("GET", path, {}, [done = std::move(done)](const HttpReply& reply) {
    const json body = parsed(reply);
    SocialAnswer result = answerOf(reply, body);
    const std::string url = pictureUrl(body);
    if (result.ok && url.empty()) result = {false, "no picture in the answer"};
    done(result, url);
  });
}

void NetSocialNetwork::invitableFriends(std::function<void(SocialAnswer, std::vector<SocialFriend>)> done) {
  request("GET", "/social/graph/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)", {},
          [done = std::move(done)](const HttpReply& reply) {
            const json body = parsed(reply);
            SocialAnswer result = answerOf(reply, body);
            std::vector<SocialFriend> friends;
            // Without a "data" array the list stays empty while the answer remains ok. An entry
            // lacking a field is still listed, with an empty string in its place.
            if (result.ok && body.contains("data") && body["data"].is_array())
              for (const json& entry : body["data"]) friends.push_back({text(entry, "id"), text(entry, "name"), pictureUrl(entry)});
            done(result, std::move(friends));
          });
}

void NetSocialNetwork::appRequest(const std::string& message, const std::vector<std::string>& to,
                                  std::function<void(SocialAppRequestAnswer)> done) {
  request("POST", "/social/apprequests", json{{"message", message}, {"to", to}}.dump(), [done = std::move(done)](const HttpReply& reply) {
    const json body = parsed(reply);
    const SocialAnswer result = answerOf(reply, body);
    done({false, result.ok ? std::string() : result.error, reply.body});
  });
}

void NetSocialNetwork::shareLink(const std::string& link, const std::string& title, std::function<void(SocialAnswer)> done) {
  request("POST", "/social/share", json{{"link", link}, {"title", title}}.dump(), [done = std::move(done)](const HttpReply& reply) {
    done(answerOf(reply, parsed(reply)));
  });
}

// Builds the call without request(), so the access token is not sent to an address that may belong
// to another host.
void NetSocialNetwork::downloadPicture(const std::string& url, std::function<void(std::optional<Picture>)> done) {
  HttpCall call;
  call.url = absolute(url);
  http_.send(std::move(call), [url, done = std::move(done)](const HttpReply& reply) {
    if (reply.transportError || reply.httpError()) {
      done(std::nullopt);
      return;
    }
    // An unreadable image gives nullopt just as a failed download does, so the caller cannot tell
    // them apart. The picture is named after the address as passed in, not the absolute one.
    done(readPngPicture(reply.body, "social:" + url));
  });
}

}  // namespace quorvana
