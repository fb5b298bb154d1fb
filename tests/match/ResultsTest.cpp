// What a match books: nothing on the device itself (the stake, the prizes, the earnings and the
// wins are the server's, shown when it tells them), the wallet reports and the games count of a
// player who leaves.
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

// Played through to the end without a server that books: no device changes its coins,
// earnings, wins or games count, each reports its stake to the wallet once, and nobody claims a
// prize the server did not book.
TEST(Results, AMatchChangesNoCoinsOrCountersOnTheDevices) {
  const struct {
    const char* name;
    std::vector<MatchSeat> seats;
    bool privateRoom;
  } cases[] = {
      {"two players", {{false}, {false}}, false},
      {"private", {{false}, {false}}, true},
      {"four players", {{false}, {true}, {false}, {true}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto played = firstFinisher(c.seats, c.privateRoom);
    played->manual.clear();
    ASSERT_TRUE(played->playToTheEnd()) << played->report();
    const std::string mode = c.privateRoom ? "5" : c.seats.size() == 2 ? "2" : "4";
    for (std::size_t d = 0; d < played->match.devices().size(); ++d) {
      auto& device = played->match.device(d);
      const Credit credit = creditOf(*played, d);
      EXPECT_EQ(credit.coins, 5000);
      EXPECT_EQ(credit.earnings + credit.twoPlayerWins + credit.fourPlayerWins, 0);
      EXPECT_EQ(GameManager::Instance(*device.world).myPlayerData.GetPlayedGamesCount(), 0);
      const auto& stored = device.backend->accounts[LocalMatch::accountId(device.seat, false)];
      EXPECT_EQ(stored.at(MyPlayerData::CoinsKey), "5000");
      EXPECT_EQ(stored.at(MyPlayerData::GamesPlayedKey), "0");
      EXPECT_EQ(device.http->requestsTo("/api/WiningLevel").size(), 0u) << "no prize was booked";
      const auto stakes = device.http->requestsTo(c.privateRoom ? "/api/TeamPlayer" : c.seats.size() == 2 ? "/api/TwoPlayer" : "/api/FourPlayer");
      ASSERT_EQ(stakes.size(), 1u) << "the stake is reported once, at setup";
      EXPECT_EQ(withoutRequestId(stakes[0].fields), (FormFields{{"id", "0"}, {"amount", "100"}, {"gamemode", mode}}));
    }
  }
}

// The winner's results open before the match ends; his prize is claimed from the wallet only
// with the figure and the match the server booked, once, and no leave follows it.
TEST(Results, AWinnerClaimsTheBookedPrizeOnceAndNoLeave) {
  auto played = firstFinisher({{false}, {true}, {false}, {true}}, false);
  GameGUIController& winner = played->gui(0);
  for (int i = 0; i < 100 && !winner.iFinished; ++i) played->run(0.1);
  ASSERT_TRUE(winner.iFinished);
  ASSERT_FALSE(winner.FinishWindowActive) << "the others play on";
  LocalMatch::Device& device = played->match.device(0);
  winner.LeaveGame(false);  // the match screen's leave button opens his results
  EXPECT_TRUE(winner.FinishWindowActive);
  EXPECT_EQ(device.http->requestsTo("/api/WiningLevel").size(), 0u) << "nothing booked yet";
  winner.OnEvent(kPrizeBookedEventCode, std::string("300;5200;main/9da5-1;c0de"), kServerActor);
  winner.OnEvent(kPrizeBookedEventCode, std::string("300;5200;main/9da5-1;c0de"), kServerActor);
  const auto reports = device.http->requestsTo("/api/WiningLevel");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(withoutRequestId(reports[0].fields),
            (FormFields{{"id", "0"}, {"amount", "100"}, {"mode", "4"}, {"prize", "300"}, {"match", "main/9da5-1"},
                        {"code", "c0de"}}));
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
  LocalMatch::Device& gone = played.match.device(1);
  EXPECT_EQ(gone.http->requestsTo("/api/leavelevel").size(), 1u);
  EXPECT_EQ(gone.http->requestsTo("/api/WiningLevel").size(), 0u) << "a leaver sends no win report";
  EXPECT_EQ(prefs(*gone.world).GetInt("GamesPlayed", 0), 2) << "read with 1 when absent, plus one";
  EXPECT_EQ(gone.world->sceneName(), "MenuScene");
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
  Text* boardFirst = gui.firstPrizeText.get();
  ASSERT_NE(boardFirst, nullptr);
  EXPECT_EQ(boardFirst->text, "0") << "no figure of the device's own before the server's";
  gui.OnEvent(kStakeBookedEventCode, std::string("100;4850;180;0"), kServerActor);
  EXPECT_EQ(mine.GetCoins(), 4850) << "the balance after the stake the server took";
  EXPECT_EQ(boardFirst->text, "180") << "the prize the server's books will pay";
  gui.OnEvent(kPrizeBookedEventCode, std::string("9999;99999;main/x-1"), 2);  // from a device
  gui.OnEvent(kStakeBookedEventCode, std::string("-5;x"), kServerActor);   // malformed
  EXPECT_EQ(mine.GetCoins(), 4850);
  EXPECT_EQ(boardFirst->text, "180");
  played.match.leave(played.match.device(1));
  played.run(0.5);
  ASSERT_TRUE(gui.FinishWindowActive);
  auto* results = gui.GameFinishWindow.get()->GetComponent<GameFinishWindowController>();
  ASSERT_NE(results, nullptr);
  ASSERT_FALSE(results->prizeText.empty());
  EXPECT_EQ(results->prizeText[0].get()->text, "180") << "the server's figure for first place";
  EXPECT_EQ(mine.GetCoins(), 4850) << "finishing first credits nothing on the device";
  LocalMatch::Device& device = played.match.device(0);
  EXPECT_EQ(device.http->requestsTo("/api/WiningLevel").size(), 0u);
  gui.OnEvent(kPrizeBookedEventCode, std::string("170;5020;main/x-1;c0de"), kServerActor);
  EXPECT_EQ(results->prizeText[0].get()->text, "170");
  EXPECT_EQ(mine.GetCoins(), 5020);
  const auto claims = device.http->requestsTo("/api/WiningLevel");
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(withoutRequestId(claims[0].fields),
            (FormFields{{"id", "0"}, {"amount", "100"}, {"mode", "2"}, {"prize", "170"}, {"match", "main/x-1"}, {"code", "c0de"}}));
}

// The server books the stake as the match starts, often before the match scene exists to hear
// it: the online manager keeps what it told, and the board shows it at its setup.
TEST(Results, AStakeBookedBeforeTheMatchSceneIsShownAtItsSetup) {
  LocalMatchOptions options = quickBots(MyGameMode::Classic, 34);
  PlayedMatch played({{false}, {false}}, options);
  GameManager::Instance(*played.match.device(0).world).bookedStakeText = "100;4900;200;0";
  played.start();
  ASSERT_TRUE(played.startTurns());
  EXPECT_EQ(played.gui(0).firstPrizeText.get()->text, "200");
  EXPECT_EQ(GameManager::Instance(*played.match.device(0).world).myPlayerData.GetCoins(), 4900);
  EXPECT_EQ(played.gui(1).firstPrizeText.get()->text, "0") << "nothing told, nothing shown";
}

// A player without a prize, or a prize without its claim code (no wallet beside the server),
// claims nothing from the wallet.
TEST(Results, APlaceWithoutAPrizeClaimsNothingFromTheWallet) {
  LocalMatchOptions options = quickBots(MyGameMode::Classic, 33);
  PlayedMatch played({{false}, {false}}, options);
  played.manual = {0, 1};
  played.start();
  ASSERT_TRUE(played.startTurns());
  GameGUIController& gui = played.gui(0);
  gui.OnEvent(kPrizeBookedEventCode, std::string("0;4900;main/x-2;"), kServerActor);
  EXPECT_EQ(GameManager::Instance(*played.match.device(0).world).myPlayerData.GetCoins(), 4900);
  gui.OnEvent(kPrizeBookedEventCode, std::string("200;5100;main/x-2;"), kServerActor);
  EXPECT_EQ(played.match.device(0).http->requestsTo("/api/WiningLevel").size(), 0u);
}

}  // namespace
}  // namespace quorvana::test
