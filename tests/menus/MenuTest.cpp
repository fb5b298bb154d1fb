// The menu's quick game and table buttons, the configuration screen's stake and the
// matchmaking screen's reset, on the built menu scene of a headless device.
#include <gtest/gtest.h>

#include "menus/ControlAvatars.h"
#include "menus/GameConfigrationController.h"
#include "menus/InitMenuScript.h"
#include "menus/PassAndPlayScreen.h"
#include "online/OnlineManager.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/RecordingBackend.h"
#include "platform/core/DeviceShell.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana {
namespace {

// A headless device with its own world, so one test's coins, preferences and dialogs can't reach
// another's. world is declared first because gm is initialised from it.
struct MenuDevice {
  World world;
  GameManager& gm = GameManager::Instance(world);
  explicit MenuDevice(int coins) {
    // The scope ends with the constructor. A test that calls a screen's code directly, such as
    // showSelectTableScene, opens one of its own, while a tap needs none.
    WorldScope scope(world);
    UserData record = MyPlayerData::InitialUserData(false);
    record[MyPlayerData::CoinsKey] = std::to_string(coins);
    // The record goes in before the scene loads, so the menu starts with the coins the test asked
    // for.
    gm.myPlayerData = MyPlayerData::fromUserData(record, true);
    registerMenuScene(world);
    world.loadSceneNow(kMenuSceneName);
    world.frame(0.1);
  }
  // The handle can be empty, so it is tested before the dialog is asked. activeInHierarchy also
  // counts a hidden parent as not shown.
  bool dialogShown() { return gm.dialog.get() && gm.dialog->activeInHierarchy(); }
  // A tap where the named object is drawn, delivered at the next frame.
  void tap(const char* name) {
    // find passes over hidden objects, so tapping a button on a closed screen fails here. The
    // assertion leaves only this function; the calling test goes on.
    GameObject* object = world.find(name);
    ASSERT_NE(object, nullptr) << name;
    // The tap goes to a place and not to the object, so whatever is drawn on top there takes it.
    // The overlay test depends on this.
    postTap(world, rectOf(*object).center());
    world.frame(0.1);
  }
};

// Each row sets the stake, the player count and the coins, taps quick game, and checks what the
// tap made of them. A player count of 0 stands for no choice and becomes 2.
TEST(QuickGame, PlaysForAnOfferedStakeAndTwoPlayersWhenNothingWasChosen) {
  struct Case {
    int payout, gamemode, coins;
    int wantPayout, wantGamemode;
    bool dialog;
  };
  // The stake is settled before the coins are compared with it. In the first row 15000000 becomes
  // 50, which 5000 coins cover, so no dialog opens; in the last, -5 becomes 50 and 0 coins fall
  // short of it.
  const Case cases[] = {
      {15000000, 0, 5000, 50, 2, false},  // a fresh process: the lowest stake, two players
      {400, 4, 5000, 400, 4, false},      // an offered stake stays
      {401, 4, 5000, 50, 4, false},
      {1500, 2, 1499, 1500, 2, true},     // fewer coins than the stake: the dialog
      {-5, 0, 0, 50, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.payout) + " / " + std::to_string(c.gamemode) + " / " + std::to_string(c.coins));
    // A new device for each row, since a dialog left open by one would cover the button for the
    // next.
    MenuDevice device(c.coins);
    device.gm.payoutCoins = c.payout;
    device.gm.gamemode = c.gamemode;
    device.tap("QuickGameButton");
    EXPECT_EQ(device.gm.payoutCoins, c.wantPayout);
    EXPECT_EQ(device.gm.gamemode, c.wantGamemode);
    EXPECT_EQ(device.dialogShown(), c.dialog);
  }
}

// One coin short: 499 against a fee of 500. Playing offline does not waive the fee.
TEST(Tables, AFeeAboveTheCoinsOpensTheDialog) {
  MenuDevice device(499);
  device.tap("PlayOfflineButton");
  // Asserted first, because without the offline tables on screen the next tap would prove nothing.
  ASSERT_TRUE(device.gm.offlineMode);
  device.tap("Table2High");  // fee 500
  EXPECT_TRUE(device.dialogShown());
  EXPECT_FALSE(device.gm.gameSceneStarted);
}

TEST(Tables, OfflineTheComputersLevelIsChosenAndKeptOnlineItIsNotOffered) {
  MenuDevice device(5000);
  device.tap("PlayOfflineButton");
  ASSERT_TRUE(device.world.find("ComputerLevel"));
  // Nothing has been stored on this new device yet, so the screen starts at Normal.
  EXPECT_EQ(device.gm.offlineLevel, rules::ComputerLevel::Normal);
  device.tap("LevelHARD");
  EXPECT_EQ(device.gm.offlineLevel, rules::ComputerLevel::Hard);
  device.tap("BackToMenuButton");
  device.gm.offlineLevel = rules::ComputerLevel::Easy;  // the preference, not the registry, is kept
  device.tap("PlayOfflineButton");
  // The registry held Easy just before the tap, so Hard can only have been read back from the
  // preferences.
  EXPECT_EQ(device.gm.offlineLevel, rules::ComputerLevel::Hard);
  device.tap("BackToMenuButton");
  // The online tables: their computers play Normal, so no level is offered.
  WorldScope scope(device.world);
  // The argument false asks for the online tables. This direct call runs no frame as a tap does,
  // hence the one that follows.
  findMenu(device.world)->showSelectTableScene(false);
  device.world.frame(0.1);
  EXPECT_FALSE(device.world.find("ComputerLevel"));
}

TEST(PassAndPlay, SeatsGoThroughTheirChoicesAndStartPlaysForNoCoins) {
  MenuDevice device(5000);
  // A stake other than 0, so that the 0 expected at the end must have been set by the start
  // button.
  device.gm.payoutCoins = 500;
  device.tap("PassAndPlayButton");
  auto* screen = device.world.findComponent<PassAndPlayScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->gameObject().activeInHierarchy());
  device.tap("PassAndPlaySeat1");  // the device's holder: always a person
  // seatTexts counts from 0 and the labels from 1, so seat 1 is entry 0. The tap has left it a
  // person.
  EXPECT_EQ(screen->seatTexts[0]->text, "SEAT 1:  PERSON");
  // Seat 2 starts as a person, and four taps bring it round to a person again. EMPTY is not among
  // its choices, unlike seats 3 and 4.
  for (const char* want : {"SEAT 2:  CPU · EASY", "SEAT 2:  CPU · NORMAL", "SEAT 2:  CPU · HARD", "SEAT 2:  PERSON"}) {
    device.tap("PassAndPlaySeat2");
    EXPECT_EQ(screen->seatTexts[1]->text, want);
  }
  EXPECT_EQ(screen->seatTexts[2]->text, "SEAT 3:  EMPTY");
  device.tap("PassAndPlaySeat4");  // empty -> person
  device.tap("PassAndPlaySeat4");  // -> Easy
  const auto seats = screen->seats();
  // The list closes up over empty seats: seat 4 is the third entry, at index 2, and
  // requiredPlayers below is 3 and not 4.
  ASSERT_EQ(seats.size(), 3u);  // seat 3 stays empty
  EXPECT_TRUE(seats[0].person && seats[1].person && !seats[2].person);
  EXPECT_EQ(seats[2].level, rules::ComputerLevel::Easy);
  device.tap("PassAndPlayStart");
  EXPECT_TRUE(device.gm.passAndPlay && device.gm.offlineMode);
  EXPECT_EQ(device.gm.payoutCoins, 0);
  EXPECT_EQ(device.gm.requiredPlayers, 3);
  EXPECT_TRUE(device.gm.gameSceneStarted);
}

TEST(Configuration, WaitingForPeopleIsAskedForPublicGamesOnlyAndKept) {
  MenuDevice device(5000);
  device.tap("TwoPlayerButton");
  ASSERT_TRUE(device.world.find("WaitForPeopleButton"));
  EXPECT_FALSE(device.gm.waitForHumans);
  device.tap("WaitForPeopleButton");
  EXPECT_TRUE(device.gm.waitForHumans);
  device.tap("CloseButton");
  // The registry is put back by hand, so the true that the next screen shows must come from the
  // stored choice.
  device.gm.waitForHumans = false;
  device.tap("FourPlayerButton");
  EXPECT_TRUE(device.gm.waitForHumans) << "the choice is kept in the preferences";
  device.tap("CloseButton");
  WorldScope scope(device.world);
  // The button is looked for with waiting already chosen, so it is the private room that hides it
  // and not an unset choice.
  findMenu(device.world)->ShowGameConfiguration(2);  // a private room: its host starts it, no computers
  device.world.frame(0.1);
  EXPECT_FALSE(device.world.find("WaitForPeopleButton"));
}

TEST(Configuration, OpensAtTheLowestStakeAndPlusStopsAtTheLast) {
  MenuDevice device(5000);
  device.tap("TwoPlayerButton");
  auto* screen = device.world.findComponent<GameConfigrationController>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(device.gm.payoutCoins, 50);
  // Plus must hold at the last stake: the presses end at 1500 and do not wrap round to 50.
  for (int i = 0; i < 8; ++i) device.tap("PlusButton");
  EXPECT_EQ(device.gm.payoutCoins, 1500);
  // The label is checked apart from the value, as one could change without the other. It shows
  // 1500 without the blank that the coin counter would put in.
  EXPECT_EQ(screen->bidText->text, "1500");
  device.tap("ToggleMaster");
  EXPECT_EQ(device.gm.mode, MyGameMode::Master);
}

TEST(Overlay, BlocksTheButtonsUnderIt) {
  MenuDevice device(100);
  // 100 coins against a stake of 1500 is the short way to an open dialog.
  device.gm.payoutCoins = 1500;
  device.gm.gamemode = 2;
  device.tap("QuickGameButton");
  ASSERT_TRUE(device.dialogShown());
  // The covered button is still active, so find returns it and its place can be tapped.
  GameObject* two = device.world.find("TwoPlayerButton");
  postTap(device.world, rectOf(*two).center());  // under the dialog's dimmed layer
  device.world.frame(0.1);
  // The configuration screen should still be closed, and find would give null for it, so it is
  // looked up with findEvenInactive.
  EXPECT_FALSE(device.world.findEvenInactive("GameConfigurationScreen")->activeSelf());
  device.tap("OkButton");
  EXPECT_FALSE(device.dialogShown());
  device.tap("TwoPlayerButton");  // with the dialog gone the button takes the tap
  EXPECT_TRUE(device.world.findEvenInactive("GameConfigurationScreen")->activeSelf());
}

TEST(MatchmakingScreen, ResetGivesAPrivateRoomRoomForFour) {
  MenuDevice device(5000);
  device.gm.type = MyGameType::TwoPlayer;
  ControlAvatars* seats = findControlAvatars(device.world);
  ASSERT_NE(seats, nullptr);
  // The first reset leaves requiredPlayers at 2, which is the state the private room's reset must
  // then raise to 4.
  seats->reset();
  EXPECT_EQ(device.gm.requiredPlayers, 2);
  device.gm.type = MyGameType::Private;  // the last game's two must not shut friends out
  seats->reset();
  EXPECT_EQ(device.gm.requiredPlayers, 4);
}

TEST(MatchmakingScreen, SharingTheCodeGoesToTheDevicesShareSheet) {
  MenuDevice device(5000);
  ControlAvatars* seats = findControlAvatars(device.world);
  ASSERT_NE(seats, nullptr);
  WorldScope scope(device.world);
  // The code has to be set before sharing, because the shared text is built around it.
  seats->updateRoomID("4821");
  seats->ShareCode();
  const auto& shared = device.world.single<DeviceShell>().shared;
  ASSERT_EQ(shared.size(), 1u);
  // Only the code and its surroundings are checked, a blank before it and an empty line after it,
  // so the rest of the wording may change.
  EXPECT_NE(shared[0].find(" 4821\n\n"), std::string::npos);
}

// Groups of three are counted from the right: 999 needs no blank, 1500 gets one and 15000000 gets
// two.
TEST(CoinCounter, GroupsThousandsWithABlank) {
  EXPECT_EQ(UpdateCoinsFrameValue::format(0), "0");
  EXPECT_EQ(UpdateCoinsFrameValue::format(999), "999");
  EXPECT_EQ(UpdateCoinsFrameValue::format(1500), "1 500");
  EXPECT_EQ(UpdateCoinsFrameValue::format(15000000), "15 000 000");
}

}  // namespace
}  // namespace quorvana

namespace quorvana {
namespace {

// The rate window opens on every 8th game until the player rated; its rate button remembers
// that and opens the store page.
TEST(RatePrompt, OpensOnEveryEighthGameUntilThePlayerRated) {
  // Opening moves the counter on, from 8 to 9, so going back to the menu without another game does
  // not open the window again. When it stays shut the counter is left alone, as with 16 for a
  // player who rated.
  const struct {
    int played, rated;
    bool opens;
    int playedAfter;
  } cases[] = {{8, 0, true, 9}, {16, 1, false, 16}, {7, 0, false, 7}, {1, 0, false, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.played) + " / " + std::to_string(c.rated));
    // MenuDevice would load the menu in its constructor, but here the preferences must be written
    // before the scene starts and reads them.
    World world;
    {
      WorldScope scope(world);
      prefs(world).SetInt("GamesPlayed", c.played);
      prefs(world).SetInt("GameRated", c.rated);
      registerMenuScene(world);
      world.loadSceneNow(kMenuSceneName);
      world.frame(0.1);
    }
    // The window must exist in every row, open or not, so it is looked up even when hidden.
    GameObject* rate = world.findEvenInactive("RateWindow");
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->activeInHierarchy(), c.opens);
    EXPECT_EQ(prefs(world).GetInt("GamesPlayed", 1), c.playedAfter);
    if (!c.opens) continue;
    postTap(world, rectOf(*world.find("RateButton")).center());
    world.frame(0.1);
    EXPECT_EQ(prefs(world).GetInt("GameRated", 0), 1);
    // DeviceShell keeps the addresses it was asked to open, so the test reads them from that list.
    ASSERT_EQ(world.single<DeviceShell>().opened.size(), 1u);
    EXPECT_NE(world.single<DeviceShell>().opened[0].find("com.quorvana"), std::string::npos);
  }
}

// A backend that takes display names, and says which it was given.
struct NamingBackend : RecordingBackend {
  using RecordingBackend::RecordingBackend;
  std::vector<std::string> displayNames;
  std::string loggedInAccount() const override { return "robin"; }
  void setDisplayName(const std::string& name, std::function<void(BackendResult)> done) override {
    displayNames.push_back(name);
    // The answer is given at once, before setDisplayName returns, and is always a success.
    done({true, {}});
  }
};

// The rename dialog keeps itself open with its hint for an empty name; a name goes to the
// record and the menu, while the backend's display name stays the account id.
TEST(RenameDialog, AnEmptyNameShowsTheHintAndANameReachesTheMenu) {
  MenuDevice device(500);
  WorldScope scope(device.world);
  auto backend = std::make_shared<NamingBackend>(device.world, "robin");
  services(device.world).backend = backend;
  device.tap("PlayerName");
  ASSERT_TRUE(device.world.find("ChangeNameDialog"));
  // The field is emptied by hand, as a player would delete the name in it, so the button meets an
  // empty text.
  device.world.findEvenInactive("InputNewName")->GetComponent<Text>()->text.clear();
  device.tap("ChangeNameButton");
  EXPECT_TRUE(device.world.find("ChangeNameDialog")) << "kept open";
  EXPECT_TRUE(device.world.find("TooShortText"));
  device.world.findEvenInactive("InputNewName")->GetComponent<Text>()->text = "Robin Hood";
  device.tap("ChangeNameButton");
  device.world.frame(0.1);
  EXPECT_FALSE(device.world.find("ChangeNameDialog"));
  EXPECT_EQ(device.world.find("PlayerName")->GetComponent<Text>()->text, "Robin Hood");
  EXPECT_EQ(device.gm.nameMy, "Robin Hood");
  EXPECT_EQ(prefs(device.world).GetString("GuestPlayerName"), "Robin Hood");
  // Exactly one call, carrying the account id: the refused empty name sent nothing, and the new
  // name did not go out as a display name.
  EXPECT_EQ(backend->displayNames, std::vector<std::string>{"robin"});
  EXPECT_EQ(backend->accounts["robin"][MyPlayerData::PlayerName], "Robin Hood");
}

}  // namespace
}  // namespace quorvana
