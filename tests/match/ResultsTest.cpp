// What a match credits: the stake at setup, prizes by place, win counts by game type, the
// wallet reports and the games count of a player who leaves.
#include "MatchTestSupport.h"

#include "platform/services/DeviceServices.h"
#include "match/GameFinishWindowController.h"
#include "platform/services/Prefs.h"
#include "platform/services/local/RecordingHttpClient.h"

namespace quorvana::test {
namespace {

// A wallet money call's fields without the request id it carries last.
FormFields withoutRequestId(FormFields fields) {
  EXPECT_FALSE(fields.empty() || fields.back().first != "requestid") << "a money call carries a request id";
  if (!fields.empty() && fields.back().first == "requestid") fields.pop_back();
  return fields;
}

struct Credit {
  int coins;
  int earnings;
  int twoPlayerWins;
  int fourPlayerWins;
};

Credit creditOf(PlayedMatch& played, std::size_t d) {
  const MyPlayerData& data = GameManager::Instance(*played.match.device(d).world).myPlayerData;
  return {data.GetCoins(), data.GetTotalEarnings(), data.GetTwoPlayerWins(), data.GetFourPlayerWins()};
}

// Quick matches in which player 0 finishes first with his first roll; the others play on.
std::unique_ptr<PlayedMatch> firstFinisher(std::vector<MatchSeat> seats, bool privateRoom) {
  LocalMatchOptions options = quickBots(MyGameMode::Quick, 31);
  options.privateRoom = privateRoom;
  options.stake = 100;
  auto played = std::make_unique<PlayedMatch>(std::move(seats), options);
  played->manual = {0};
  played->start();
  played->match.placePawns(0, {55, -1, -1, -1});
  played->match.setCanEnterHome(0, true);
  EXPECT_TRUE(played->startTurns());
  EXPECT_TRUE(played->rollOn(0, 1));
  return played;
}

TEST(Results, PrizesAndWinsByPlaceAndGameType) {
  const struct {
    const char* name;
    std::vector<MatchSeat> seats;
    bool privateRoom;
    Credit first;   // player 0's device
    Credit second;  // the device of the human who comes second (player 2, or player 1)
  } cases[] = {
      // Two players: 2 x stake and a two-player win; the second gets nothing.
      {"two players", {{false}, {false}}, false, {5100, 200, 1, 0}, {4900, 0, 0, 0}},
      // A private match: coins and earnings, but no win.
      {"private", {{false}, {false}}, true, {5100, 200, 0, 0}, {4900, 0, 0, 0}},
      // Four players: 3 x stake and a four-player win; the second human gets the stake.
      {"four players", {{false}, {true}, {false}, {true}}, false, {5200, 300, 0, 1}, {5000, 100, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto played = firstFinisher(c.seats, c.privateRoom);
    played->manual.clear();
    ASSERT_TRUE(played->playToTheEnd()) << played->report();
    const std::size_t last = played->match.devices().size() - 1;
    const Credit first = creditOf(*played, 0), second = creditOf(*played, last);
    EXPECT_EQ(first.coins, c.first.coins);
    EXPECT_EQ(first.earnings, c.first.earnings);
    EXPECT_EQ(first.twoPlayerWins, c.first.twoPlayerWins);
    EXPECT_EQ(first.fourPlayerWins, c.first.fourPlayerWins);
    if (played->finishingOrder(last)[1] == LocalMatch::accountId(played->match.device(last).seat, false)) {
      EXPECT_EQ(second.coins, c.second.coins);
      EXPECT_EQ(second.earnings, c.second.earnings);
    }
    EXPECT_EQ(second.twoPlayerWins + second.fourPlayerWins, 0);
    const std::string mode = c.privateRoom ? "5" : c.seats.size() == 2 ? "2" : "4";
    for (std::size_t d = 0; d < played->match.devices().size(); ++d) {
      auto& device = played->match.device(d);
      const auto reports = device.http->requestsTo("/api/WiningLevel");
      ASSERT_EQ(reports.size(), 1u);
      // The prize is what this device credited its player for the match; money calls carry a
      // request id of their own, last.
      EXPECT_EQ(withoutRequestId(reports[0].fields), (FormFields{{"id", "0"}, {"amount", "100"}, {"mode", mode},
                                                                 {"prize", std::to_string(creditOf(*played, d).earnings)}}));
      const auto stakes = device.http->requestsTo(c.privateRoom ? "/api/TeamPlayer" : c.seats.size() == 2 ? "/api/TwoPlayer" : "/api/FourPlayer");
      ASSERT_EQ(stakes.size(), 1u) << "the stake is reported once, at setup";
      EXPECT_EQ(withoutRequestId(stakes[0].fields), (FormFields{{"id", "0"}, {"amount", "100"}, {"gamemode", mode}}));
      EXPECT_TRUE(device.backend->accounts[LocalMatch::accountId(device.seat, false)].count(MyPlayerData::GamesPlayedKey));
      EXPECT_EQ(GameManager::Instance(*device.world).myPlayerData.GetPlayedGamesCount(), 1);
    }
  }
}

TEST(Results, AWinnerWhoOpensHisResultsEarlyReportsHisPrizeOnceAndNoLeave) {
  auto played = firstFinisher({{false}, {true}, {false}, {true}}, false);
  GameGUIController& winner = played->gui(0);
  for (int i = 0; i < 100 && !winner.iFinished; ++i) played->run(0.1);
  ASSERT_TRUE(winner.iFinished);
  ASSERT_FALSE(winner.FinishWindowActive) << "the others play on";
  LocalMatch::Device& device = played->match.device(0);
  EXPECT_EQ(device.http->requestsTo("/api/WiningLevel").size(), 0u) << "the match goes on";
  winner.LeaveGame(false);  // the match screen's leave button opens his results
  const auto reports = device.http->requestsTo("/api/WiningLevel");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(withoutRequestId(reports[0].fields), (FormFields{{"id", "0"}, {"amount", "100"}, {"mode", "4"}, {"prize", "300"}}));
  winner.LeaveGame(true);  // then the results window's leave button
  played->run(0.5);
  EXPECT_EQ(device.http->requestsTo("/api/leavelevel").size(), 0u) << "a leave would take his prize back";
  EXPECT_EQ(device.http->requestsTo("/api/WiningLevel").size(), 1u);
  EXPECT_EQ(device.world->sceneName(), "MenuScene");
}

TEST(Results, TheLastPlayerLeftIsFirstAndTheLeaverGetsNothingMore) {
  LocalMatchOptions options = quickBots(MyGameMode::Classic, 32);
  PlayedMatch played({{false}, {false}}, options);
  played.manual = {0, 1};
  played.start();
  ASSERT_TRUE(played.startTurns());
  played.match.leave(played.match.device(1));
  played.run(0.5);
  EXPECT_TRUE(played.gui(0).FinishWindowActive);
  EXPECT_EQ(played.finishingOrder(0), std::vector<std::string>{LocalMatch::accountId(0, false)});
  const Credit winner = creditOf(played, 0), leaver = creditOf(played, 1);
  EXPECT_EQ(winner.coins, 5100);
  EXPECT_EQ(winner.twoPlayerWins, 1);
  EXPECT_EQ(leaver.coins, 4900) << "the stake is not returned";
  EXPECT_EQ(leaver.earnings, 0);
  LocalMatch::Device& gone = played.match.device(1);
  EXPECT_EQ(gone.http->requestsTo("/api/leavelevel").size(), 1u);
  EXPECT_EQ(gone.http->requestsTo("/api/WiningLevel").size(), 0u) << "a leaver sends no win report";
  EXPECT_EQ(prefs(*gone.world).GetInt("GamesPlayed", 0), 2) << "read with 1 when absent, plus one";
  EXPECT_EQ(gone.world->sceneName(), "MenuScene");
  EXPECT_EQ(played.match.device(0).http->requestsTo("/api/WiningLevel").size(), 1u);
}

// A refereed server books the stake and the prize itself and tells each player: the coins and
// the results window's prize are then the server's figures, not the device's own reckoning;
// the same figures from a device are dropped.
TEST(Results, TheScreensShowTheFiguresTheServerBooked) {
  LocalMatchOptions options = quickBots(MyGameMode::Classic, 32);
  PlayedMatch played({{false}, {false}}, options);
  played.manual = {0, 1};
  played.start();
  ASSERT_TRUE(played.startTurns());
  GameGUIController& gui = played.gui(0);
  const MyPlayerData& mine = GameManager::Instance(*played.match.device(0).world).myPlayerData;
  gui.OnEvent(kStakeBookedEventCode, std::string("100;4850"), kServerActor);
  EXPECT_EQ(mine.GetCoins(), 4850) << "the balance after the stake the server took";
  gui.OnEvent(kPrizeBookedEventCode, std::string("9999;99999"), 2);  // from a device
  gui.OnEvent(kStakeBookedEventCode, std::string("-5;x"), kServerActor);  // malformed
  EXPECT_EQ(mine.GetCoins(), 4850);
  played.match.leave(played.match.device(1));
  played.run(0.5);
  ASSERT_TRUE(gui.FinishWindowActive);
  auto* results = gui.GameFinishWindow.get()->GetComponent<GameFinishWindowController>();
  ASSERT_NE(results, nullptr);
  ASSERT_FALSE(results->prizeText.empty());
  EXPECT_EQ(results->prizeText[0].get()->text, "200") << "the board's figure until the server's comes";
  gui.OnEvent(kPrizeBookedEventCode, std::string("180;5030"), kServerActor);
  EXPECT_EQ(results->prizeText[0].get()->text, "180");
  EXPECT_EQ(mine.GetCoins(), 5030);
}

}  // namespace
}  // namespace quorvana::test
