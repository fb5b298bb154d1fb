// Writes the friends screens' pictures for the docs: the menu world of a player with friends,
// the login screen, the menu itself or one screen opened (the friends menu with presence, an invitation, the private room code
// dialog, the profile editor, the settings), in a real window.
// `social_shots login|menu|friends|invitation|code|profile|history|settings OUTPUT.png`, under a virtual display.
#include <cstdio>
#include <string>

#include "menus/EditProfile.h"
#include "menus/FriendsMenu.h"
#include "menus/InitMenuScript.h"
#include "menus/InvitationDialog.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RecordingBackend.h"
#include "platform/services/StoreStandIns.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "replay/MatchHistoryScreen.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "StillShot.h"
#include "state/StaticGameVariablesController.h"

// Builds a menu world in memory, with a recording backend holding made-up friends, and brings it
// to the state that `what` asks for. Backend, player record and friend statuses are set before the
// scene loads, so the scene starts with that data in place. Screens are then opened through the
// scene's own buttons or controllers, and showStill takes the picture and supplies the exit code.
// A word that matches no branch opens nothing, so it gives the plain menu just as `menu` does.
int main(int argc, char** argv) {
  using namespace quorvana;
  if (argc < 3) {
    std::fprintf(stderr, "usage: social_shots login|menu|friends|invitation|code|profile|history|settings OUTPUT.png\n");
    return 2;
  }
  const std::string what = argv[1];
  World world;
  WorldScope scope(world);
  auto backend = std::make_shared<RecordingBackend>(world, "robin");
  // Each row holds an account id, a player name and a status text. The history branch picks rows
  // with `% 4`, so it needs at least four of them, and the invitation repeats the first row's id
  // and name.
  const char* friends[][3] = {{"A1", "Ada Lindqvist", "2"}, {"B2", "Bruno Okafor", "0"}, {"C3", "Chiara Moretti", "2"},
                              {"D4", "Dmitri Volkov", "0"}};
  // Raised before each use, so the friends get avatar indexes 1 to 4 in row order.
  int avatar = 0;
  for (const auto& f : friends)
    backend->accounts[f[0]] = {{MyPlayerData::PlayerName, f[1]}, {MyPlayerData::AvatarIndexKey, std::to_string(++avatar)}};
  services(world).backend = backend;
  installStoreStandIns(world, {});
  UserData record = MyPlayerData::InitialUserData(false);
  record[MyPlayerData::CoinsKey] = "12500";
  record[MyPlayerData::AvatarIndexKey] = "2";
  GameManager& gm = GameManager::Instance(world);
  gm.myPlayerData = MyPlayerData::fromUserData(record, true);
  gm.nameMy = "Robin";
  for (const auto& f : friends) gm.friendsStatuses.push_back({f[0], f[2]});
  registerMenuScene(world);
  registerLoginSplash(world);
  world.loadSceneNow(what == "login" ? kLoginSceneName : kMenuSceneName);
  for (int i = 0; i < 4; ++i) world.frame(0.05);
  // Entry 2 matches the AvatarIndexKey stored in the record above, and the size check keeps that
  // index in range.
  if (auto* variables = StaticGameVariablesController::find(world); variables && variables->avatars.size() > 2) {
    gm.avatarMy = variables->avatars[2];
    if (GameObject* mine = world.find("PlayerAvatar")) mine->GetComponent<Image>()->sprite = gm.avatarMy;
  }
  // Finds hidden objects too. A missing object or one without a Button is skipped silently, but a
  // frame runs either way.
  auto press = [&](const char* name) {
    if (GameObject* object = world.findEvenInactive(name))
      if (auto* button = object->GetComponent<Button>()) button->click();
    world.frame(0.05);
  };
  if (what == "friends") {
    FacebookFriendsMenu* menu = findFriendsMenu(world);
    // Parallel lists: the id and the name at the same position belong to one friend.
    std::vector<std::string> ids, names;
    for (const auto& f : friends) {
      ids.push_back(f[0]);
      names.push_back(f[1]);
    }
    menu->addBackendFriends(ids, names);
  } else if (what == "invitation") {
    world.findComponent<ChatPresenceListener>()->showInvitationDialog({"A1", "Ada Lindqvist", 500, "48213977"});
  } else if (what == "code") {
    if (InitMenuScript* menu = findMenu(world)) menu->ShowGameConfiguration(2);
    world.frame(0.05);
    press("PrivateRoomJoin");
    world.findEvenInactive("CodeInputField")->GetComponent<Text>()->text = "4821397";
  } else if (what == "profile") {
    press("PlayerAvatar");
  } else if (what == "history") {
    press("PlayerAvatar");
    press("MatchHistoryButton");
    MatchHistory history;
    // A fixed time instead of the clock, so the entries carry the same times on every run.
    const std::int64_t now = 1767600000;
    const char* variants[] = {"Classic", "Master", "Quick", "Arrow"};
    for (int i = 0; i < 9; ++i) {
      // The place `1 + i % 4` is repeated in robin's row below, so change both together. Coins won
      // are nonzero only for place 1 and are three times the stake: i = 0 gives 500 and 1500, i =
      // 4 gives 100 and 300.
      HistoryEntry entry{100 - i, now - 3700 * i, variants[i % 4], i % 3 == 0 ? 500 : 100, 1 + i % 4, i % 4 == 0 ? (i % 3 == 0 ? 1500 : 300) : 0, {}};
      entry.players = {{"robin", "Robin", false, 1 + i % 4}, {friends[i % 4][0], friends[i % 4][1], false, 1 + (i + 1) % 4},
                       {"_BOT1", "_BOT1", true, 0}};
      // Odd entries get a fourth player, taken one row further on so that he differs from the
      // friend already added.
      if (i % 2) entry.players.push_back({friends[(i + 1) % 4][0], friends[(i + 1) % 4][1], false, 2});
      history.matches.push_back(entry);
    }
    history.faces = {412, 398, 405, 391, 420, 409};
    for (int i = 0; i < 3; ++i) world.frame(0.05);
    if (MatchHistoryScreen* screen = MatchHistoryScreen::find(world)) screen->showHistory(history, {});
  } else if (what == "settings") {
    press("SettingsButton");
    for (int i = 0; i < 3; ++i) world.frame(0.05);
    press("Vibrations");
  }
  // Last chance for the opened screen to move on: showStill passes no game time, so whatever is
  // unfinished after these 0.3 seconds stays so in the picture.
  for (int i = 0; i < 6; ++i) world.frame(0.05);
  return showStill(world, argv[2]);
}
