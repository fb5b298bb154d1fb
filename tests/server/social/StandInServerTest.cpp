// Through the real quorvana-server: a social-network stand-in token is refused by a server
// started without --social-standin (on the same data folder and token key).
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "net/TestClient.h"
#include "server/store/TempDir.h"
#include "support/ServerProcess.h"

namespace quorvana::testing {
namespace {

struct Answer {
  int status = 0;
  json body;
};

Answer post(int port, const std::string& path, const json& body) {
  RawSocket socket(static_cast<unsigned short>(port));
  const std::string text = body.dump();
  socket.write("POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
  bool closed = false;
  const std::string answer = socket.readAll(10s, closed);
  Answer result;
  if (answer.rfind("HTTP/1.1 ", 0) == 0) result.status = std::stoi(answer.substr(9, 3));
  if (const auto start = answer.find("\r\n\r\n"); start != std::string::npos) {
    result.body = json::parse(answer.substr(start + 4), nullptr, false);
  }
  return result;
}

TEST(StandInServer, AStandInTokenIsRefusedByAServerStartedWithoutTheFlag) {
  server::testing::TempDir dir;
  const auto data = dir.path() / "data";
  std::filesystem::create_directories(data);
  std::string token;
  {
    ::setenv("QUORVANA_SOCIAL_STANDIN", "true", 1);  // inherited by the server process only
    ServerProcess withStandIn(QUORVANA_SERVER_BINARY, data);
    ::unsetenv("QUORVANA_SOCIAL_STANDIN");
    const int port = withStandIn.waitForPort();
    ASSERT_GT(port, 0) << "quorvana-server did not start";
    const auto login = post(port, "/social/login", {{"userId", "100001"}, {"permissions", {"public_profile"}}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    token = login.body["accessToken"].value("token", "");
    ASSERT_EQ(post(port, "/backend/login/social", {{"accessToken", token}, {"createAccount", true}}).status, 200);
  }
  ServerProcess plain(QUORVANA_SERVER_BINARY, data);
  const int port = plain.waitForPort();
  ASSERT_GT(port, 0) << "quorvana-server did not start";
  const auto refused = post(port, "/backend/login/social", {{"accessToken", token}});
  EXPECT_EQ(refused.status, 403) << refused.body.dump();
  EXPECT_EQ(refused.body.value("error", ""), "social_login_unavailable");
  EXPECT_EQ(post(port, "/social/login", {{"userId", "100001"}}).status, 404) << "no stand-in is served";
}

}  // namespace
}  // namespace quorvana::testing
