// Private-room codes cannot be guessed: failed joins by name pause the connection and the
// account after the first few, the pause is announced, and the right code works after it.

#include <gtest/gtest.h>

#include <thread>

#include "net/TestClient.h"

namespace quorvana::testing {
namespace {

json joinAnswer(TestClient& client, const std::string& code) {
  client.send(json{{"type", "joinRoom"}, {"name", code}});
  for (int i = 0; i < 20; ++i) {
    auto message = client.next();
    if (!message) break;
    const auto type = message->value("type", "");
    if (type == "joined" || type == "error") return *message;
  }
  return json();
}

TEST(RoomCodes, TwoHundredWrongCodesAreRefusedAfterTheFirstFewAndTheRightCodeStillWorksAfterThePause) {
  TestServer server;
  auto owner = server.roomsClient("olga");
  owner->send(json{{"type", "createRoom"}, {"name", "40917253"}, {"options", {{"maxPlayers", 4}}}});
  ASSERT_FALSE(owner->waitFor("joined").is_null());

  auto guesser = server.roomsClient("gus");
  int notFound = 0, paused = 0;
  std::int64_t pauseMs = 0;
  for (int i = 0; i < 200; ++i) {
    const json answer = joinAnswer(*guesser, std::to_string(10000000 + i));
    ASSERT_EQ(answer.value("type", ""), "error") << answer.dump();
    const auto code = answer.value("code", "");
    if (code == "NotFound") {
      ++notFound;
    } else {
      ASSERT_EQ(code, "TooManyAttempts") << answer.dump();
      EXPECT_FALSE(answer.value("reason", "").empty());
      pauseMs = answer.value("retryAfterMs", std::int64_t{0});
      EXPECT_GT(pauseMs, 0);
      ++paused;
    }
  }
  EXPECT_LE(notFound, 12) << "only the first few guesses are looked up";
  EXPECT_GE(paused, 180);

  // The pause holds for the account, not only for that connection.
  auto again = server.roomsClient("gus");
  EXPECT_EQ(joinAnswer(*again, "40917253").value("code", ""), "TooManyAttempts");

  const json refusal = joinAnswer(*guesser, "10000999");
  ASSERT_EQ(refusal.value("code", ""), "TooManyAttempts");
  std::this_thread::sleep_for(std::chrono::milliseconds(refusal.value("retryAfterMs", std::int64_t{0}) + 50));
  const json joined = joinAnswer(*guesser, "40917253");
  EXPECT_EQ(joined.value("type", ""), "joined") << joined.dump();
  EXPECT_NE(server.server->metrics().render().find("code_guessing"), std::string::npos);
}

// Fresh accounts and connections do not buy fresh guesses: their address pauses too.
TEST(RoomCodes, AGuesserWithAFreshAccountForEveryGuessIsPausedByItsAddress) {
  auto config = TestServer::shortTimeouts();
  config.codeMissesPerAddressPerMinute = 5;
  TestServer server(config);
  auto owner = server.roomsClient("olga");
  owner->send(json{{"type", "createRoom"}, {"name", "40917253"}, {"options", {{"maxPlayers", 4}}}});
  ASSERT_FALSE(owner->waitFor("joined").is_null());
  int notFound = 0, paused = 0;
  for (int i = 0; i < 20; ++i) {
    auto guesser = server.roomsClient("gus" + std::to_string(i));
    const auto code = joinAnswer(*guesser, std::to_string(10000000 + i)).value("code", "");
    if (code == "NotFound") ++notFound;
    if (code == "TooManyAttempts") ++paused;
  }
  EXPECT_LE(notFound, 6) << "five misses a minute are free, the sixth starts the pause";
  EXPECT_EQ(notFound + paused, 20);
  // The address is paused a minute: even the right code waits.
  auto late = server.roomsClient("late");
  const json refusal = joinAnswer(*late, "40917253");
  EXPECT_EQ(refusal.value("code", ""), "TooManyAttempts");
  EXPECT_GT(refusal.value("retryAfterMs", std::int64_t{0}), 50000);
}

}  // namespace
}  // namespace quorvana::testing
