/*
 * Runs the main menu and routes its choices to an online match, an offline table or another
 * window. Start publishes the scene's objects and the player's name and picture through
 * GameManager, then serves requests left by an earlier scene, such as offline tables or a replay.
 * Table buttons and offline replays go through startTable, which branches on gm.offlineMode, so
 * the mode has to be set first. Quick games pass sanitiseQuickGame before matchmaking.
 * UpdateCoinsFrameValue polls the coins on its own timer, so code that changes them need not
 * notify the label.
 */
#include "menus/InitMenuScript.h"

#include <algorithm>

#include "menus/ConnectionLostController.h"
#include "menus/GameConfigrationController.h"
#include "menus/SettingsWindow.h"
#include "menus/SwitchUser.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/core/DeviceShell.h"
#include "platform/services/BackendService.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenCapture.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "wallet/WalletMoney.h"
#include "wallet/WalletOnline.h"

namespace quorvana {
namespace {

void show(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

struct MenuInstance {
  Ref<InitMenuScript> menu;
};

}  // namespace

InitMenuScript* findMenu(World& world) { return world.single<MenuInstance>().menu.get(); }

void InitMenuScript::Awake() { world().single<MenuInstance>().menu = Ref<InitMenuScript>(this); }

void InitMenuScript::Start() {
  GameManager& gm = GameManager::Instance(world());
  if (!StaticStrings::isFourPlayerModeEnabled) show(FourPlayerMenuButton, false);
  // These handles come before the requests handled below: a replay without enough coins shows
  // gm.dialog, and would show nothing if it were not published yet.
  gm.dialog = dialog;
  gm.tablesCanvas = tablesCanvas;
  gm.matchPlayerObject = matchPlayer;
  gm.backButtonMatchPlayers = backButtonMatchPlayers;
  if (Text* name = playerName.get()) name->text = gm.nameMy;
  gm.MatchPlayersCanvas = MatchPlayersCanvas;
  // Without a loaded picture the scene's own sprite stays.
  if (Image* avatar = playerAvatar.get(); avatar && !gm.avatarMy.empty()) avatar->sprite = gm.avatarMy;
  if (playerAvatar) gm.myAvatarObject = playerAvatar->gameObject().handle();
  if (playerName) gm.myNameObject = playerName->gameObject().handle();
  gm.coinsTextMenu = coinsTextObject;
  gm.initMenuScript = Ref<Component>(this);
  applySoundSetting(world());
  getnewbalance();
  // A match left for offline play after the server went away opens the offline tables.
  if (ConnectionLostController* lost = findConnectionLost(world()); lost && lost->takeOfflineTablesRequest()) playOffline();
  if (gm.playAgainRequested) playAgain();
  askForRating();
}

// The stored count moves on by one after asking, so returning to the menu does not ask again: at 8
// the window shows and 9 is saved, and the next time is 16.
void InitMenuScript::askForRating() {
  // Every 8th game (counted when a match is left) until the player has rated.
  Prefs& local = prefs(world());
  const int played = local.GetInt("GamesPlayed", 1);
  if (played % 8 != 0 || local.GetInt("GameRated", 0) != 0) return;
  show(rateWindow, true);
  local.SetInt("GamesPlayed", played + 1);
  local.Save();
}

// Opens the game's store page and leaves the application running. The rated mark is saved before
// that, so askForRating stays quiet from then on.
void InitMenuScript::QuitApp() {
  Prefs& local = prefs(world());
  local.SetInt("GameRated", 1);
  local.Save();
  show(rateWindow, false);
  world().single<DeviceShell>().open(serviceSetting("STORE_PAGE", "https://store.example/details?id=") + StaticStrings::AndroidPackageName);
}

// An empty profile folder gives the bare file name; a folder "shots" gives
// "shots/TestScreenshot.png".
void InitMenuScript::TakeScreenshot() {
  const std::string folder = world().settings().profileDir;
  const std::string path = (folder.empty() ? std::string() : folder + "/") + "TestScreenshot.png";
  log().write(world().single<ScreenCapture>().save(path) ? "Screenshot saved: " + path : "Screenshot not saved: " + path);
}

// Hides the warning of an earlier attempt and starts from the current name.
void InitMenuScript::showChangeDialog() {
  show(tooShortText, false);
  if (Text* field = inputNewName.get()) field->text = GameManager::Instance(world()).nameMy;
  show(changeDialog, true);
}

// Two backend calls follow one another: the display name, then the player's record. The name in
// memory, in the preferences and on the label changes only after both succeed, so a failure at
// either step leaves the old name in use here.
void InitMenuScript::changeUserName() {
  log().write("Change Nickname");
  const std::string name = inputNewName ? inputNewName->text : std::string();
  if (name.empty()) {
    show(tooShortText, true);
    return;
  }
  show(changeDialog, false);
  OnlineManager* online = findOnlineManager(world());
  BackendService* backend = services(world()).backend.get();
  if (!backend) return;
  // The display name always carries the account id; the name shown to players is the record's.
  const std::string account = online ? online->accountId : backend->loggedInAccount();
  // The answers may come after the menu has been closed, so the menu is held by a Ref and checked
  // before its label is touched. The world is reached through a plain pointer and has to outlive
  // both calls.
  Ref<InitMenuScript> self(this);
  World* home = &world();
  backend->setDisplayName(account, [self, home, name](BackendResult result) {
    if (!result.ok) {
      home->log().write("Title Display name updated error: " + (result.code.empty() ? result.error : result.code));
      return;
    }
    BackendService* service = services(*home).backend.get();
    if (!service) return;
    service->updateUserData({{MyPlayerData::PlayerName, name}}, [self, home, name](BackendResult written) {
      if (!written.ok) {
        home->log().write("Data updated error " + written.error);
        return;
      }
      home->log().write("Data updated successfull ");
      home->log().write("Title Display name updated successfully");
      Prefs& local = prefs(*home);
      local.SetString("GuestPlayerName", name);
      local.Save();
      GameManager& gm = GameManager::Instance(*home);
      gm.nameMy = name;
      // Keeps the loaded record in step with the backend, so reading the name from it does not
      // bring back the old one.
      if (gm.myPlayerData.data) (*gm.myPlayerData.data)[MyPlayerData::PlayerName].Value = name;
      if (InitMenuScript* menu = self.get())
        if (Text* label = menu->playerName.get()) label->text = name;
    });
  });
}

// The request is cleared first, so it starts one game and is not repeated the next time the menu
// opens. Table size and stake are those still held in GameManager.
void InitMenuScript::playAgain() {
  GameManager& gm = GameManager::Instance(world());
  gm.playAgainRequested = false;
  log().write("Play again");
  if (gm.playAgainOffline) {
    // startTable reads offlineMode to choose its path, so it is set before the call.
    gm.offlineMode = true;
    gm.roomOwner = true;
    startTable(world(), gm.requiredPlayers, gm.payoutCoins);
    return;
  }
  // Online: the configuration screen's start (coins, the stake's report, matchmaking).
  if (auto* config = world().findComponent<GameConfigrationController>()) {
    // A replay never counts as joined by code: for a private game startGame then creates a new
    // room.
    gm.JoinedByID = false;
    config->startGame();
  }
}

void InitMenuScript::getnewbalance() { fetchWalletBalance(world(), Ref<Component>(this), onlineManagerCoins(world())); }

// The type is chosen before the screen is shown, because the configuration screen's OnEnable reads
// it for its title and its private-room and waiting buttons.
void InitMenuScript::ShowGameConfiguration(int index) {
  GameManager& gm = GameManager::Instance(world());
  switch (index) {
    case 0: gm.type = MyGameType::TwoPlayer; gm.gamemode = 2; break;
    case 1: gm.type = MyGameType::FourPlayer; gm.gamemode = 4; break;
    case 2: gm.type = MyGameType::Private; gm.gamemode = 5; gm.requiredPlayers = 4; break;
    case 3: gm.type = MyGameType::Tournament; break;
    default: break;
  }
  show(GameConfigurationScreen, true);
}

// TheMillButton is hidden offline, so offlineMode must be settled before this call, as playOffline
// does.
void InitMenuScript::showSelectTableScene(bool) {
  GameManager& gm = GameManager::Instance(world());
  show(TheMillButton, !gm.offlineMode);
  show(menuCanvas, false);
  show(gameTitle, false);
  show(tablesCanvas, true);
}

// Leaving the tables also ends offline mode; otherwise the next table picked would start against
// the computer.
void InitMenuScript::backToMenuFromTableSelect() {
  GameManager::Instance(world()).offlineMode = false;
  show(tablesCanvas, false);
  show(menuCanvas, true);
  show(gameTitle, true);
}

void InitMenuScript::playOffline() {
  GameManager& gm = GameManager::Instance(world());
  gm.offlineMode = true;
  gm.roomOwner = true;
  showSelectTableScene(false);
}

void InitMenuScript::showNotEnoughCoins() {
  if (GameObject* d = GameManager::Instance(world()).dialog.get()) d->SetActive(true);
}

// Repairs the stake and type in GameManager, then tells whether the player can pay. A stake
// missing from the table becomes the first one, and the coins are compared with that corrected
// value. The repairs stay even when the answer is false.
bool sanitiseQuickGame(World& world) {
  GameManager& gm = GameManager::Instance(world);
  const auto& stakes = StaticStrings::bidValues;
  if (std::find(stakes.begin(), stakes.end(), gm.payoutCoins) == stakes.end()) gm.payoutCoins = stakes.front();
  // No type chosen yet, or a private one left from an invitation or a code: a quick game is a
  // public game of two.
  if (gm.gamemode == 0 || gm.type == MyGameType::Private) {
    gm.gamemode = 2;
    gm.type = MyGameType::TwoPlayer;
    gm.requiredPlayers = 2;
  }
  return gm.myPlayerData.GetCoins() >= gm.payoutCoins;
}

void enterMenuOffline(World& world) {
  GameManager& gm = GameManager::Instance(world);
  OnlineManager* online = findOnlineManager(world);
  // The player keeps his name offline: the one shown so far, else the one he gave this device.
  std::string name = gm.nameMy;
  if (name.empty() || name == "Error") name = prefs(world).GetString("GuestPlayerName");
  if (name.empty()) name = "You";
  // A record already loaded from the server is kept with its coins; only without one does a fresh
  // starting record take its place.
  if (!online || !online->recordLoaded()) {
    UserData record = MyPlayerData::InitialUserData(false);
    record[MyPlayerData::PlayerName] = name;
    gm.myPlayerData = MyPlayerData::fromUserData(record, true);
  }
  gm.nameMy = name;
  gm.offlineMode = true;
  world.log().write("Offline menu");
  // Loaded last, since the new menu's Start reads the name and picture from GameManager.
  world.loadScene("MenuScene");
}

void InitMenuScript::startQuickGame() {
  // The quick game plays for an offered stake the player can pay, as the table buttons do.
  if (!sanitiseQuickGame(world())) {
    showNotEnoughCoins();
    return;
  }
  if (OnlineManager* online = findOnlineManager(world())) online->startRandomGame();
}

// The fee is only a proposal: startQuickGame replaces it with the first stake if the table does
// not offer it.
void InitMenuScript::startQuickGameTableNumer(int tableNumber, int fee) {
  GameManager& gm = GameManager::Instance(world());
  gm.payoutCoins = fee;
  gm.tableNumber = tableNumber;
  startQuickGame();
}

void InitMenuScript::switchUser() { switchUserFromMenu(world()); }

void InitMenuScript::OpenDiceRoll() {
  if (world().canLoadScene("DiceRoll")) world().loadScene("DiceRoll");
}

void SelectedTabluButtonClicked::Start() {
  if (auto* button = gameObject().GetComponent<Button>()) {
    // Earlier listeners are removed so that one press starts the table once.
    button->removeAllListeners();
    Ref<SelectedTabluButtonClicked> self(this);
    button->addListener([self] {
      if (SelectedTabluButtonClicked* table = self.get()) table->startGame();
    });
  }
}

void SelectedTabluButtonClicked::startGame() { startTable(world(), tableNumber, fee); }

// Starts a table of tableNumber players for the given fee, after checking the coins. A 4 gives the
// four-player type and any other number the two-player one. Online it hands over to matchmaking;
// offline it loads the game scene itself.
void startTable(World& world, int tableNumber, int fee) {
  GameManager& gm = GameManager::Instance(world);
  gm.GameScene = "GameScene";
  gm.requiredPlayers = tableNumber;
  world.log().write("Fee: " + std::to_string(fee) + "  Coins: " + std::to_string(gm.myPlayerData.GetCoins()));
  if (gm.myPlayerData.GetCoins() < fee) {
    if (GameObject* d = gm.dialog.get()) d->SetActive(true);
    return;
  }
  if (!gm.offlineMode) {
    gm.tableNumber = tableNumber;
    gm.payoutCoins = fee;
    gm.type = tableNumber == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
    gm.gamemode = tableNumber == 4 ? 4 : 2;
    if (OnlineManager* online = findOnlineManager(world)) online->startRandomGame();
    return;
  }
  gm.payoutCoins = fee;
  gm.type = tableNumber == 4 ? MyGameType::FourPlayer : MyGameType::TwoPlayer;
  // A second press before the scene has changed finds the flag set and does not load it again.
  if (!gm.gameSceneStarted) {
    world.loadScene(gm.GameScene);
    gm.gameSceneStarted = true;
  }
}

void UpdateCoinsFrameValue::Start() {
  Ref<UpdateCoinsFrameValue> self(this);
  Invoke("refresh", 0.2, [self] {
    if (UpdateCoinsFrameValue* c = self.get()) c->refresh();
  });
}

// Schedules itself again after each run, so the check repeats every 0.2 seconds while the
// component lives. The label is rewritten only when the amount differs from the last one shown.
void UpdateCoinsFrameValue::refresh() {
  const int coins = GameManager::Instance(world()).myPlayerData.GetCoins();
  if (coins != currentValue) {
    currentValue = coins;
    if (Text* text = label.get()) text->text = format(coins);
  }
  Ref<UpdateCoinsFrameValue> self(this);
  Invoke("refresh", 0.2, [self] {
    if (UpdateCoinsFrameValue* c = self.get()) c->refresh();
  });
}

// Groups digits in threes from the right. For 1234567, seven digits, a space goes in before index
// 1 (6 left) and index 4 (3 left), giving "1 234 567"; -1500 gives "-1 500". Index 0 is excluded,
// or 123456 would begin with a space.
std::string UpdateCoinsFrameValue::format(int coins) {
  if (coins == 0) return "0";
  // Widened before negating, because the lowest int has no positive counterpart in int.
  std::string digits = std::to_string(coins < 0 ? -static_cast<long long>(coins) : coins);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return coins < 0 ? "-" + out : out;
}

}  // namespace quorvana
