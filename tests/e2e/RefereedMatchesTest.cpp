// End to end, refereed: real `quorvana bot` processes play matches whose dice the server rolls.
// A device whose board went wrong is resynced by the referee and finishes with the same order
// as the other device; a server that alters one roll is caught by the device's dice check.
#include <gtest/gtest.h>

#include "app/device/EmbeddedServer.h"
#include "e2e/BotLog.h"
#include "e2e/E2eProcesses.h"

namespace quorvana::testing {
namespace {

constexpr double kBound = 120.0;  // wall seconds any bot of these tests may take

std::string finishedRun(BotRun& run) {
  const auto code = run.wait(kBound);
  if (!code) return run.name() + " did not finish\n" + run.err();
  if (*code != 0) return run.name() + ": " + run.err();
  return {};
}

class RefereedMatches : public ServerTest {};

TEST_F(RefereedMatches, ADeviceWhoseBoardWentWrongIsResyncedAndFinishesWithTheSameOrder) {
  // Two people meet (slower, so the second arrives within the first's wait); one device's
  // copy of the board goes wrong at its second turn.
  BotRun honest(folder_, "honest"), drifting(folder_, "drifting");
  honest.start(server_->url(), {"--variant", "Classic", "--stake", "800", "--time-scale", "12"});
  drifting.start(server_->url(), {"--variant", "Classic", "--stake", "800", "--time-scale", "12", "--drift-at-turn", "2"});
  ASSERT_EQ(finishedRun(honest), "");
  ASSERT_EQ(finishedRun(drifting), "");
  ASSERT_EQ(honest.matches().size(), 1u);
  ASSERT_EQ(drifting.matches().size(), 1u);
  auto a = honest.matches()[0], b = drifting.matches()[0];
  ASSERT_EQ(a["room"], b["room"]) << "they met";
  const std::string log = drifting.log();
  ASSERT_NE(log.find("Drifted: pawn"), std::string::npos) << "its board went wrong";
  EXPECT_NE(log.find("Adopted the server's position"), std::string::npos) << "and the server's position replaced it";
  EXPECT_EQ(a["order"], b["order"]);
  EXPECT_EQ(a["dice"], "Dice verified");
  EXPECT_EQ(b["dice"], "Dice verified");
  EXPECT_EQ(honest.log().find("Adopted the server's position"), std::string::npos) << "the honest device never drifted";
}

// The game's own server in this process, whose referee adds one to the value of its fifth draw.
TEST(DishonestServer, AnAlteredRollIsReportedWithItsNumber) {
  const auto folder = testFolder("DishonestServer");
  EmbeddedServer server;
  server.alterDraw = [](std::uint64_t n, int faces, int value) { return n == 5 ? value % faces + 1 : value; };
  std::string error;
  ASSERT_TRUE(server.start(folder / "data", error)) << error;
  BotRun bot(folder, "player");
  bot.start(server.url(), {"--variant", "Quick", "--time-scale", "50"});
  ASSERT_EQ(finishedRun(bot), "");
  ASSERT_EQ(bot.matches().size(), 1u);
  auto match = bot.matches()[0];
  EXPECT_EQ(match["dice"], "Dice could not be verified: roll 5");
  EXPECT_FALSE(match["order"].empty()) << "the match itself was played to its end";
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quorvana::testing
