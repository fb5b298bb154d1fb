// The social-network stand-in as the game's social layer uses it: log in with permissions,
// read the name and the picture, list invitable friends, invite and share.

#include "server/backend/BackendFixture.h"

namespace quorvana::server::testing {
namespace {

class SocialStandIn : public BackendFixture {
 protected:
  std::string login(const std::string& userId, const nlohmann::json& permissions) {
    const auto reply = post("/social/login", {{"userId", userId}, {"permissions", permissions}});
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["accessToken"].value("token", "");
  }
  Reply get(const std::string& pathAndQuery, const std::string& token) { return send("GET", pathAndQuery, "", token); }
};

TEST_F(SocialStandIn, LoginGrantsTheAskedPermissionsAndTheGraphAnswersNameAndPicture) {
  const auto reply = post("/social/login", {{"userId", "100001"}, {"permissions", {"public_profile", "email", "user_friends"}}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_TRUE(reply.body["loggedIn"].get<bool>());
  EXPECT_EQ(reply.body["accessToken"]["userId"], "100001");
  EXPECT_EQ(reply.body["accessToken"]["permissions"], (nlohmann::json{"public_profile", "email", "user_friends"}));
  const std::string token = reply.body["accessToken"]["token"];

  const auto name = get("/social/graph/me?fields=name", token);
  ASSERT_EQ(name.status, 200);
  EXPECT_EQ(name.body["name"], "Ada Lindqvist");
  EXPECT_EQ(name.body["id"], "100001");

  const auto picture = get("/social/graph/me?fields=picture.width(200).height(200)", token);
  ASSERT_EQ(picture.status, 200) << picture.body.dump();
  const std::string url = picture.body["picture"]["data"]["url"];
  EXPECT_EQ(url, "/social/picture/100001?width=200&height=200");

  HttpRequest download{"GET", "/social/picture/100001", "width=200&height=200", "", "", "127.0.0.1"};
  const auto png = backend_->handle(download);
  ASSERT_EQ(png.status, 200);
  EXPECT_EQ(png.contentType, "image/png");
  ASSERT_GT(png.body.size(), 24u);
  EXPECT_EQ(png.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>(png.body[at]) << 24) | (static_cast<unsigned char>(png.body[at + 1]) << 16) |
           (static_cast<unsigned char>(png.body[at + 2]) << 8) | static_cast<unsigned char>(png.body[at + 3]);
  };
  EXPECT_EQ(be32(16), 200);  // IHDR width
  EXPECT_EQ(be32(20), 200);  // IHDR height
}

TEST_F(SocialStandIn, InvitableFriendsAreTheFriendsWhoDoNotPlayYet) {
  const std::string ada = login("100001", {"public_profile", "user_friends"});
  const auto fields = "/social/graph/me/invitable_friends?limit=5000&fields=id,name,picture.width(100).height(100)";
  auto list = get(fields, ada);
  ASSERT_EQ(list.status, 200) << list.body.dump();
  ASSERT_EQ(list.body["data"].size(), 4u) << "ada's friends in the test directory: 100002, 100003, 100004, 100008";
  EXPECT_EQ(list.body["data"][0]["id"], "100002");
  EXPECT_EQ(list.body["data"][0]["name"], "Bruno Okafor");
  EXPECT_EQ(list.body["data"][0]["picture"]["data"]["url"], "/social/picture/100002?width=100&height=100");

  // Bruno starts playing: he is no longer invitable.
  ASSERT_EQ(post("/backend/login/social", {{"accessToken", login("100002", {"public_profile"})}, {"createAccount", true}}).status, 200);
  list = get(fields, ada);
  ASSERT_EQ(list.body["data"].size(), 3u);
  EXPECT_EQ(list.body["data"][0]["id"], "100003");
  EXPECT_EQ(get("/social/graph/me/invitable_friends?limit=1", ada).body["data"].size(), 1u);

  const auto withoutPermission = get(fields, login("100001", {"public_profile"}));
  EXPECT_EQ(withoutPermission.status, 403);
  EXPECT_EQ(withoutPermission.body["error"], "permission_missing");
}

TEST_F(SocialStandIn, InvitationsGoToFriendsAndSharesNeedALink) {
  const std::string ada = login("100001", {"public_profile", "user_friends"});
  const auto invited = post("/social/apprequests", {{"message", "Come play this great game!"}, {"to", {"100003"}}}, ada);
  ASSERT_EQ(invited.status, 200) << invited.body.dump();
  EXPECT_FALSE(invited.body["request"].get<std::string>().empty());
  EXPECT_EQ(invited.body["to"], (nlohmann::json{"100003"}));
  EXPECT_EQ(post("/social/apprequests", {{"message", "hi"}, {"to", {"100006"}}}, ada).status, 403) << "not a friend";
  EXPECT_EQ(post("/social/apprequests", {{"message", "hi"}, {"to", nlohmann::json::array()}}, ada).status, 400);

  const auto shared = post("/social/share", {{"link", "https://store.example/details?id=com.quorvana"},
                                             {"title", "I'm playing Quorvana!. Available on Android and iOS."}},
                           ada);
  ASSERT_EQ(shared.status, 200);
  EXPECT_FALSE(shared.body.contains("postId")) << "a dialog share carries no post id";
  EXPECT_EQ(post("/social/share", {{"link", "javascript:alert(1)"}}, ada).status, 400);
}

TEST_F(SocialStandIn, BadTokensUsersAndRequestsAreRefused) {
  const std::string ada = login("100001", {"public_profile"});
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    std::string token;
    int status;
    const char* error;
  };
  const Case cases[] = {
      {"GET", "/social/graph/me?fields=name", "", "", 401, "invalid_access_token"},
      {"GET", "/social/graph/me?fields=name", "", ada + "x", 401, "invalid_access_token"},
      {"GET", "/social/graph/me?fields=name", "", ServiceTokens(key_).issue("session", "100001:public_profile", std::chrono::hours(1)), 401, "invalid_access_token"},
      {"GET", "/social/graph/me?fields=password", "", ada, 400, "unknown_field"},
      {"GET", "/social/graph/me?fields=name.width(5)", "", ada, 400, "invalid_request"},
      {"GET", "/social/graph/me?fields=picture.width(99999)", "", ada, 400, "invalid_request"},
      {"POST", "/social/graph/me?fields=name", "", ada, 405, "method_not_allowed"},
      {"POST", "/social/login", R"({"userId":"999"})", "", 404, "unknown_user"},
      {"POST", "/social/login", R"({"userId":"100001","permissions":["publish_everything"]})", "", 400, "invalid_request"},
      {"GET", "/social/picture/..%2F..%2Fetc", "", "", 404, "unknown_user"},
      {"GET", "/social/picture/100001?width=abc", "", "", 400, "invalid_request"},
      {"GET", "/social/nothing", "", "", 404, "not_found"},
  };
  for (const auto& c : cases) {
    const auto reply = send(c.method, c.path, c.body, c.token);
    EXPECT_EQ(reply.status, c.status) << c.path;
    EXPECT_EQ(reply.body.value("error", ""), c.error) << c.path;
  }
  const auto cancelled = post("/social/login", {{"cancel", true}});
  EXPECT_EQ(cancelled.status, 200);
  EXPECT_FALSE(cancelled.body["loggedIn"].get<bool>());
  EXPECT_EQ(get("/social/graph/me?fields=name&access_token=" + ada, "").status, 401)
      << "tokens travel only in the Authorization header, never in an address that gets logged";
}

}  // namespace
}  // namespace quorvana::server::testing
