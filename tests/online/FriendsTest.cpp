// Friends on the menu of logged-in devices (in-process room hub, fake backend): the private
// room code dialog, the invitation dialog and what an invitation may change, the friends
// menu's presence and names, and the invitation's text.
#include <gtest/gtest.h>

#include "menus/FriendsMenu.h"
#include "menus/InitMenuScript.h"
#include "menus/InvitationDialog.h"
#include "menus/PrivateCodeDialog.h"
#include "online/OnlineManager.h"
#include "online/RoomTable.h"
#include "online/SocialTexts.h"
#include "platform/core/GameObject.h"
#include "platform/services/local/LocalRoomClient.h"
#include "platform/core/AudioSource.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/FileNotifications.h"
#include "platform/services/Prefs.h"
#include "platform/services/RoomConnection.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"

namespace quorvana::testing {
namespace {

GameManager& gmOf(RoomTable& table, std::size_t i) { return GameManager::Instance(*table.device(i).world); }

bool shown(World& world, const char* name) {
  GameObject* object = world.findEvenInactive(name);
  return object && object->activeInHierarchy();
}

// Device 0 makes a private room for `stake` and waits in it; its code.
std::string hostPrivateRoom(RoomTable& table, int stake) {
  GameManager& gm = gmOf(table, 0);
  gm.type = MyGameType::Private;
  gm.gamemode = 5;
  gm.requiredPlayers = 4;
  gm.payoutCoins = stake;
  {
    WorldScope scope(*table.device(0).world);
    table.device(0).online()->CreatePrivateRoom();
  }
  if (!table.waitInRoom(0)) return {};
  table.run(0.5);  // the lobby lists it
  return table.room(0);
}

// Device 1 types `code` into the code dialog of the private configuration screen and joins.
void joinByCode(RoomTable& table, const std::string& code) {
  World& world = *table.device(1).world;
  WorldScope scope(world);
  findMenu(world)->ShowGameConfiguration(2);
  GameObject* dialog = world.findEvenInactive("EnterPrivateCodeDialog");
  dialog->SetActive(true);
  world.findEvenInactive("CodeInputField")->GetComponent<Text>()->text = code;
  dialog->GetComponent<EnterPrivateCodeDialogController>()->JoinByRoomID();
}

// A code that finds no room, and a room whose stake is not one of the offered ones (the room
// service takes any number), change nothing and show the not-found dialog; a room of an
// offered stake is joined for that stake.
TEST(CodeDialog, JoinsOnlyARoomOfAnOfferedStakeAndOtherwiseChangesNothing) {
  const struct {
    int roomStake;
    bool wrongCode;
    bool joins;
  } cases[] = {{200, false, true}, {300, false, false}, {200, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.roomStake) + (c.wrongCode ? " wrong code" : ""));
    RoomTable table(2);
    std::string code = hostPrivateRoom(table, c.roomStake);
    ASSERT_EQ(code.size(), 8u);
    if (c.wrongCode) code[7] = code[7] == '0' ? '1' : '0';
    GameManager& gm = gmOf(table, 1);
    joinByCode(table, code);
    table.run(1.0);
    World& world = *table.device(1).world;
    EXPECT_EQ(shown(world, "RoomNotFoundDialog"), !c.joins);
    EXPECT_EQ(table.device(1).rooms->inRoom(), c.joins);
    EXPECT_EQ(gm.JoinedByID, c.joins);
    EXPECT_EQ(gm.payoutCoins, c.joins ? c.roomStake : 50);  // else the configuration screen's own
    if (c.joins) {
      EXPECT_EQ(table.room(1), code);
    }
  }
}

// The joiner plays the host's rules whatever its own screen chose: the variant comes with the
// room (from the lobby's list before the join, and from the room itself once in it).
TEST(CodeDialog, AJoinerTakesTheVariantOfTheHostsRoom) {
  for (MyGameMode hostMode : {MyGameMode::Arrow, MyGameMode::Master, MyGameMode::Classic}) {
    SCOPED_TRACE(toString(hostMode));
    RoomTable table(2);
    gmOf(table, 0).mode = hostMode;
    const std::string code = hostPrivateRoom(table, 100);
    ASSERT_EQ(code.size(), 8u);
    GameManager& joiner = gmOf(table, 1);
    joinByCode(table, code);
    joiner.mode = hostMode == MyGameMode::Classic ? MyGameMode::Quick : MyGameMode::Classic;  // its own screen's choice
    table.run(1.0);
    ASSERT_TRUE(table.device(1).rooms->inRoom());
    EXPECT_EQ(joiner.mode, hostMode);
    EXPECT_EQ(joiner.payoutCoins, 100);
  }
}

TEST(CodeDialog, SevenDigitsKeepJoinOffAndTheEighthTurnsItOn) {
  RoomTable table(1);
  World& world = *table.device(0).world;
  GameObject* dialog = world.findEvenInactive("EnterPrivateCodeDialog");
  dialog->SetActive(true);
  Text* field = world.findEvenInactive("CodeInputField")->GetComponent<Text>();
  Button* join = world.findEvenInactive("JoinByCodeButton")->GetComponent<Button>();
  field->text = "1234567";
  table.run(0.1);
  EXPECT_FALSE(join->interactable);
  EXPECT_TRUE(shown(world, "ConfirmationText"));
  field->text = "12345678";
  table.run(0.1);
  EXPECT_TRUE(join->interactable);
  EXPECT_FALSE(shown(world, "ConfirmationText"));
}

// An invitation names its sender by the id the chat service stamped and shows that account's
// own name, whatever name the text claims; it changes nothing until accepted, rejecting only
// hides it, and accepting needs an offered stake.
TEST(Invitation, ShowsTheRealSenderAndChangesNothingUntilAccepted) {
  RoomTable table(2);
  const std::string code = hostPrivateRoom(table, 200);
  const std::string sender = table.device(0).online()->accountId;
  table.device(0).backend->accounts()->data[sender][MyPlayerData::PlayerName] = "Real Name";
  World& world = *table.device(1).world;
  GameManager& gm = gmOf(table, 1);
  gm.type = MyGameType::TwoPlayer;
  gm.payoutCoins = 50;
  auto receive = [&](const std::string& text) {
    WorldScope scope(world);
    table.device(1).online()->receivePrivateMessage(sender, text);
    table.run(0.3);
  };
  auto* dialog = world.findComponent<ChatPresenceListener>();
  ASSERT_NE(dialog, nullptr);
  receive("INVITE_TO_PLAY_PRIVATE;Some;One Else;200;" + code);
  ASSERT_TRUE(shown(world, "InvitationWindow"));
  EXPECT_EQ(dialog->text->text, "Real Name invite you to private room.");
  EXPECT_EQ(dialog->roomName, code);
  EXPECT_EQ(dialog->stake, 200);
  EXPECT_EQ(gm.payoutCoins, 50);
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  {
    WorldScope scope(world);
    dialog->hideDialog("rejected");
  }
  EXPECT_FALSE(shown(world, "InvitationWindow"));
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  EXPECT_FALSE(gm.JoinedByID);
  receive("INVITE_TO_PLAY_PRIVATE;x;300;" + code);  // a stake nobody offers
  {
    WorldScope scope(world);
    dialog->hideDialog("accepted");
  }
  table.run(0.5);
  EXPECT_EQ(gm.payoutCoins, 50);
  EXPECT_FALSE(table.device(1).rooms->inRoom());
  receive("INVITE_TO_PLAY_PRIVATE;x;200;" + code);
  {
    WorldScope scope(world);
    dialog->hideDialog("accepted");
  }
  table.run(1.0);
  EXPECT_EQ(gm.type, MyGameType::Private);
  EXPECT_EQ(gm.payoutCoins, 200);
  EXPECT_EQ(table.room(1), code);
  // The player's own echoed invitation opens nothing.
  dialog->hideDialog("rejected");
  {
    WorldScope scope(world);
    table.device(1).online()->receivePrivateMessage(table.device(1).online()->accountId, "INVITE_TO_PLAY_PRIVATE;me;200;" + code);
  }
  table.run(0.3);
  EXPECT_FALSE(shown(world, "InvitationWindow"));
}

TEST(Invitation, AQuickGameAfterAPrivateOnePlaysTwoPlayers) {
  RoomTable table(1);
  GameManager& gm = gmOf(table, 0);
  gm.type = MyGameType::Private;
  gm.gamemode = 5;
  gm.requiredPlayers = 4;
  gm.payoutCoins = 200;
  EXPECT_TRUE(sanitiseQuickGame(*table.device(0).world));
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  EXPECT_EQ(gm.gamemode, 2);
  EXPECT_EQ(gm.requiredPlayers, 2);
}

TEST(InvitationText, TakesTheStakeAndCodeFromTheEnd) {
  EXPECT_EQ(invitationText("Ann;Lee", "200;12345678"), "INVITE_TO_PLAY_PRIVATE;Ann;Lee;200;12345678");
  const auto read = readInvitation("INVITE_TO_PLAY_PRIVATE;Ann;Lee;200;12345678");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->stake, 200);
  EXPECT_EQ(read->room, "12345678");
  for (const char* bad : {"INVITE_TO_PLAY_PRIVATE;Ann;200", "INVITE_TO_PLAY_PRIVATE;Ann;x;12345678", "INVITE_TO_PLAY_PRIVATE;Ann;20x;1",
                          "INVITE_TO_PLAY_PRIVATE;Ann;200;", "HELLO;Ann;200;12345678", "INVITE_TO_PLAY_PRIVATE;Ann;;1"})
    EXPECT_FALSE(readInvitation(bad)) << bad;
}

// Entries take the status the chat service already told (it answers every registered friend's
// status at once, often before the list is built); a name asked for an earlier build of the
// list labels nothing in the next one.
TEST(FriendsMenu, ColoursKnownStatusesAndLabelsOnlyTheEntryANameWasAskedFor) {
  RoomTable table(1);
  World& world = *table.device(0).world;
  WorldScope scope(world);
  GameManager& gm = GameManager::Instance(world);
  FacebookFriendsMenu* menu = findFriendsMenu(world);
  ASSERT_NE(menu, nullptr);
  gm.friendsStatuses = {{"X", "2"}, {"Y", "0"}};
  menu->addBackendFriends({"X", "Y", "W"}, {"", "", ""});
  ASSERT_EQ(menu->friendsObjects.size(), 3u);
  auto entry = [&](std::size_t i) { return menu->friendsObjects[i].get()->GetComponent<FriendEntryScript>(); };
  EXPECT_EQ(entry(0)->statusIndicatorText->text, "Online");
  EXPECT_EQ(entry(0)->statusIndicator->color, FacebookFriendsMenu::kOnline);
  EXPECT_EQ(entry(1)->statusIndicatorText->text, "Offline");
  EXPECT_EQ(entry(2)->statusIndicatorText->text, "Offline");
  table.device(0).online()->receiveStatus("W", 2);
  EXPECT_EQ(entry(2)->statusIndicatorText->text, "Online");
  table.device(0).online()->receiveStatus("Y", 2);
  table.device(0).online()->receiveStatus("Y", 0);
  EXPECT_EQ(entry(1)->statusIndicator->color, FacebookFriendsMenu::kOffline);

  menu->addBackendFriends({"Z"}, {""});
  table.run(0.1);
  GameObject* z = menu->friendsObjects.at(0).get();
  menu->updateName(0, "Xavier", "X");  // the late reply of the first build
  EXPECT_FALSE(z->activeSelf());
  EXPECT_EQ(z->findDescendant("FriendName")->GetComponent<Text>()->text, "");
  menu->updateName(0, "Zoe", "Z");
  EXPECT_TRUE(z->activeSelf());
  EXPECT_EQ(z->findDescendant("FriendName")->GetComponent<Text>()->text, "Zoe");
  EXPECT_EQ(FacebookFriendsMenu::shortName("Abcdefghijklmn"), "Abcdefghijkl...");
  EXPECT_EQ(FacebookFriendsMenu::shortName("Abcdefghijklm"), "Abcdefghijklm");
}

// Each switch stores its key inverted (1 = off) at once; sound off mutes at once and the next
// menu stays muted; notifications off cancels the wheel's reminder (id 1); a stored 1 shows its
// switch off when the window starts again.
TEST(Settings, SwitchesStoreTheirKeysInvertedAndTakeEffect) {
  RoomTable table(1);
  World& world = *table.device(0).world;
  auto notes = std::make_shared<RecordingNotifications>();
  services(world).notifications = notes;
  GameObject* window = world.findEvenInactive("SettingsWindow");
  window->SetActive(true);
  table.run(0.2);
  Prefs& stored = prefs(world);
  const struct {
    const char* toggle;
    const char* key;
  } switches[] = {{"Sounds", "EnableSounds"},
                  {"Vibrations", "EnableVibrations"},
                  {"Notifications", "EnableNotifications"},
                  {"FriendsRequests", "EnableFriendsRequestes"},
                  {"PrivateRoomRequests", "EnablePrivateRoomRequestes"}};
  for (const auto& s : switches) {
    SCOPED_TRACE(s.toggle);
    Toggle* toggle = world.findEvenInactive(s.toggle)->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->isOn) << "nothing stored: on";
    toggle->setIsOn(false);
    EXPECT_EQ(stored.GetInt(s.key, -1), 1);
  }
  EXPECT_TRUE(world.single<AudioJournal>().muted);
  ASSERT_FALSE(notes->calls.empty());
  EXPECT_EQ(notes->calls.back().kind, "cancel");
  EXPECT_EQ(notes->calls.back().notice.id, 1);
  world.findEvenInactive("Vibrations")->GetComponent<Toggle>()->setIsOn(true);
  EXPECT_EQ(stored.GetInt("EnableVibrations", -1), 0);
  // The next menu: muted from its start, the switches as stored.
  world.single<AudioJournal>().muted = false;
  {
    WorldScope scope(world);
    world.loadScene("MenuScene");
  }
  table.run(0.3);
  EXPECT_TRUE(world.single<AudioJournal>().muted);
  world.findEvenInactive("SettingsWindow")->SetActive(true);
  table.run(0.2);
  EXPECT_FALSE(world.findEvenInactive("Sounds")->GetComponent<Toggle>()->isOn);
  EXPECT_TRUE(world.findEvenInactive("Vibrations")->GetComponent<Toggle>()->isOn);
}

// Friends may watch the private matches a player hosts only when he switched it on: off by
// default; on, his next private room is made with "sw" = 1, which the server reads.
TEST(Settings, FriendsWatchMyRoomsIsOffUnlessChosenAndMarksThePrivateRoomsHosted) {
  for (const bool allow : {false, true}) {
    SCOPED_TRACE(allow ? "switched on" : "as it starts");
    RoomTable table(1);
    World& world = *table.device(0).world;
    world.findEvenInactive("SettingsWindow")->SetActive(true);
    table.run(0.2);
    Toggle* toggle = world.findEvenInactive("WatchingPrivate")->GetComponent<Toggle>();
    EXPECT_FALSE(toggle->isOn) << "off unless chosen";
    if (allow) toggle->setIsOn(true);
    EXPECT_EQ(prefs(world).GetInt("AllowWatching", 0), allow ? 1 : 0);
    ASSERT_EQ(hostPrivateRoom(table, 200).size(), 8u);
    const auto* room = dynamic_cast<RoomConnection*>(services(world).rooms.get());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->roomProperties().count("sw"), allow ? 1u : 0u);
  }
}

}  // namespace
}  // namespace quorvana::testing
