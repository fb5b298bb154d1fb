// The social-network stand-in hands out tokens without a password, so it runs only when asked
// for, and its tokens are good only while that very stand-in runs.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/app/Settings.h"
#include "server/backend/BackendApi.h"
#include "server/store/TempDir.h"

namespace quorvana::server::testing {
namespace {

struct Answer {
  int status;
  nlohmann::json body;
};

Answer post(BackendApi& backend, const std::string& path, const nlohmann::json& body) {
  HttpRequest request{"POST", path, "", body.dump(), "", "127.0.0.1"};
  const auto response = backend.handle(request);
  return {response.status, nlohmann::json::parse(response.body, nullptr, false)};
}

std::unique_ptr<BackendApi> open(const TempDir& dir, bool standIn) {
  BackendSettings settings;
  settings.dataDir = dir.path();
  settings.tokenKey = std::string(32, 'q');
  settings.socialStandIn = standIn;
  std::string error;
  auto backend = openBackend(settings, error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

TEST(SocialStandInSwitch, TokensAreRefusedByAServerWithoutTheStandInAndByTheNextRun) {
  TempDir dir;
  std::string token;
  {
    auto withStandIn = open(dir, true);
    ASSERT_TRUE(withStandIn);
    const auto login = post(*withStandIn, "/social/login", {{"userId", "100001"}, {"permissions", {"public_profile"}}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    token = login.body["accessToken"].value("token", "");
    ASSERT_FALSE(token.empty());
    const auto game = post(*withStandIn, "/backend/login/social", {{"accessToken", token}, {"createAccount", true}});
    ASSERT_EQ(game.status, 200) << game.body.dump();
  }
  {
    // Same folder, same token key, no stand-in: nothing social is served or accepted.
    auto plain = open(dir, false);
    ASSERT_TRUE(plain);
    const auto refused = post(*plain, "/backend/login/social", {{"accessToken", token}});
    EXPECT_EQ(refused.status, 403) << refused.body.dump();
    EXPECT_EQ(refused.body.value("error", ""), "social_login_unavailable");
    EXPECT_EQ(post(*plain, "/social/login", {{"userId", "100001"}}).status, 404);
  }
  {
    auto nextRun = open(dir, true);
    ASSERT_TRUE(nextRun);
    const auto stale = post(*nextRun, "/backend/login/social", {{"accessToken", token}});
    EXPECT_EQ(stale.status, 401) << "a token of an earlier run is void: " << stale.body.dump();
  }
}

TEST(SocialStandInSwitch, TheServerRunsItOnlyWhenAskedFor) {
  TempDir dir;
  const std::string data = "--data=" + dir.path().string();
  app::Settings plain, asked;
  std::string message;
  const char* withoutFlag[] = {"quorvana-server", data.c_str()};
  ASSERT_EQ(app::parseSettings(2, withoutFlag, plain, message), app::ParseOutcome::Run) << message;
  EXPECT_FALSE(plain.socialStandIn);
  const char* withFlag[] = {"quorvana-server", data.c_str(), "--social-standin"};
  ASSERT_EQ(app::parseSettings(3, withFlag, asked, message), app::ParseOutcome::Run) << message;
  EXPECT_TRUE(asked.socialStandIn);
}

}  // namespace
}  // namespace quorvana::server::testing
