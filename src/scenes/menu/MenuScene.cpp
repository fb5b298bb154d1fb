/*
 * Builds the menu and matchmaking object trees entirely in code and connects their controllers by
 * filling handle fields, so no layout data is read. InitMenuScript, on the root of the menu, is
 * the hub: most menu buttons call one of its methods, while ControlAvatars runs the matchmaking
 * screen. buildMenuScene calls the other builders in a fixed order, because the later ones find
 * objects of the earlier ones by name. Listeners keep a Ref, an ObjectHandle or the World and look
 * their target up at the click, doing nothing when it is gone. The same handles also go to
 * GameManager and into the returned struct, which is how code outside reaches the scene.
 */
#include "scenes/menu/MenuScene.h"

#include <string>

#include "menus/BackToMatchOffer.h"
#include "menus/ControlAvatars.h"
#include "menus/ComputerLevelChoice.h"
#include "menus/GameConfigrationController.h"
#include "menus/PassAndPlayScreen.h"
#include "menus/InitMenuScript.h"
#include "menus/MenuEffect.h"
#include "menus/ServerAwayGuard.h"
#include "menus/WindowTransitionController.h"
#include "menus/SetMyData.h"
#include "scenes/menu/HowToPlayScreen.h"
#include "online/OnlineManager.h"
#include "platform/core/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "scenes/diceroll/DiceRollScene.h"
#include "scenes/menu/SocialMenuScreens.h"
#include "scenes/menu/WalletMenuScreens.h"
#include "scenes/shared/SceneLook.h"
#include "scenes/shared/SceneNodes.h"
#include "scenes/store/StoreScreens.h"
#include "state/GameManager.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

// Takes a finder and not an instance, because the BACK button of the matchmaking screen is made
// before the ControlAvatars component is added.
GameObject& screenButton(World& world, GameObject* parent, const std::string& name, std::function<void(ControlAvatars&)> fn) {
  return controllerButton<ControlAvatars>(world, parent, name, &findControlAvatars, std::move(fn));
}

// The caption size follows the height: 90 or more gives 34, less gives 22. So the 100-high "2
// PLAYERS" gets 34 and the 88-high "PLAY OFFLINE" gets 22.
GameObject& menuButton(World& world, GameObject* parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                       Color color, std::function<void(InitMenuScript&)> fn) {
  GameObject& object = controllerButton<InitMenuScript>(world, parent, name, &findMenu, std::move(fn));
  look::place(object, at, size);
  look::paint(object, "button", color);
  look::caption(world, object, text, size.y >= 90 ? 34 : 22);
  return object;
}

// Searches by type alone, so the buttons rely on the world holding one such controller, the one
// buildConfiguration adds.
GameConfigrationController* findConfiguration(World& world) { return world.findComponent<GameConfigrationController>(); }

// The counterpart of menuButton for the configuration screen, with a caption of 30 whatever the
// height; a button that needs another size changes its Text afterwards.
GameObject& configButton(World& world, GameObject* parent, const std::string& name, const std::string& text, Vec2 at, Vec2 size,
                         Color color, std::function<void(GameConfigrationController&)> fn) {
  GameObject& object = controllerButton<GameConfigrationController>(world, parent, name, &findConfiguration, std::move(fn));
  look::place(object, at, size);
  look::paint(object, "button", color);
  look::caption(world, object, text, 30);
  return object;
}


// Has to run before addHowToPlay, which looks for the window made here to put its "?" button in,
// and before addMenuDialogs, which gives this screen its grow-in.
void buildConfiguration(World& world, GameObject& screenRoot, InitMenuScript& menu) {
  GameObject* window = nullptr;
  GameObject& screen = look::overlay(world, &screenRoot, "GameConfigurationScreen", {640, 900}, window);
  auto& config = screen.AddComponent<GameConfigrationController>();
  menu.GameConfigurationScreen = screen.handle();
  // label returns the object and write returns its Text, so the nesting makes the title and yields
  // the pointer the controller keeps.
  config.TitleText = &look::write(look::label(world, window, "TitleText", "Two Players", {0, 390}, {600, 70}, 40), {}, 40,
                                  look::kInk, true);
  look::label(world, window, "VariantHeading", "Rules", {0, 310}, {600, 44}, 26, look::kMuted);
  // The index in this list decides the toggle's name, its caption, its place in the row and its
  // position in config.Toggles, so a reordering here changes which handle stands for which
  // variant.
  static const char* kVariantNames[] = {"Classic", "Quick", "Master", "Arrow"};
  GameObject& row = look::place(sceneNode(world, window, "Toggles"), {0, 200}, {600, 170});
  for (int i = 0; i < 4; ++i) {
    // Centres the four toggles on the row: x is -225, -75, 75 and 225. At 136 wide they leave gaps
    // of 14, and the outer edges at 293 stay inside the row's half width of 300.
    const float x = -225.0f + 150.0f * static_cast<float>(i);
    GameObject& toggleObject = look::place(sceneNode(world, &row, std::string("Toggle") + kVariantNames[i]), {x, 0}, {136, 120});
    look::paint(toggleObject, "toggle", look::kField);
    // Covers the whole toggle in the primary colour and starts hidden; the Toggle receives its
    // handle below as the checkmark.
    GameObject& mark = look::place(sceneNode(world, &toggleObject, "Checkmark", false), {0, 0}, {136, 120});
    look::paint(mark, "toggle", look::kPrimary);
    GameObject& name = look::label(world, &toggleObject, "Label", kVariantNames[i], {0, 0}, {136, 50}, 24, look::kInk, true);
    (void)name;
    auto& toggle = toggleObject.AddComponent<Toggle>();
    // The same group number on all four ties them together as one choice.
    toggle.group = 1;
    toggle.checkmark = mark.handle();
    Ref<Toggle> ref(&toggle);
    // A click only ever switches the toggle on, so tapping the chosen variant again does not leave
    // the group without a choice.
    toggleObject.AddComponent<Button>().addListener([ref] {
      if (Toggle* t = ref.get()) t->setIsOn(true);
    });
    config.Toggles.push_back(toggleObject.handle());
  }
  look::label(world, window, "StakeHeading", "Stake", {0, 60}, {600, 44}, 26, look::kMuted);
  GameObject& minus = configButton(world, window, "MinusButton", "-", {-200, -40}, {110, 100}, look::kPrimary,
                                   [](GameConfigrationController& c) { c.DecreaseBid(); });
  GameObject& plus = configButton(world, window, "PlusButton", "+", {200, -40}, {110, 100}, look::kPrimary,
                                  [](GameConfigrationController& c) { c.IncreaseBid(); });
  config.MinusButton = minus.handle();
  config.PlusButton = plus.handle();
  GameObject& bid = look::label(world, window, "BidText", "50", {0, -40}, {260, 100}, 52, look::kInk, true);
  config.bidText = bid.GetComponent<Text>();
  configButton(world, window, "StartGameButton", "START", {0, -230}, {440, 110}, look::kGo,
               [](GameConfigrationController& c) {
                 // The start of the private screen creates a room; a join by code goes through its dialog.
                 if (GameManager::Instance(c.world()).type == MyGameType::Private) c.setCreatedProvateRoom();
                 // By now a private game has its created-room flag set; the flag must come first
                 // so that it is in place when the start runs. Other game types come straight
                 // here.
                 c.startGame();
               });
  configButton(world, window, "CloseButton", "CLOSE", {0, -370}, {300, 80}, look::kMuted,
               [](GameConfigrationController& c) { c.HideThisScreen(); });
  // Covers y -151 to -93, nearly the same strip as PrivateRoomJoin below (-165 to -95). Shown
  // together they would overlap, and PrivateRoomJoin starts hidden.
  GameObject& wait = configButton(world, window, "WaitForPeopleButton", "WAIT FOR PEOPLE: NO", {0, -122}, {440, 58},
                                  look::kMuted, [](GameConfigrationController& c) { c.toggleWaitForPeople(); });
  config.waitForPeopleButton = wait.handle();
  // Relies on the caption being the first child of the button. A child added ahead of it would
  // make front() return the wrong object, and a button without a caption has no front() at all.
  config.waitForPeopleText = wait.children().front()->GetComponent<Text>();
  config.waitForPeopleText->fontSize = 22;
  GameObject& join = sceneNode(world, window, "PrivateRoomJoin", false);
  look::place(join, {0, -130}, {440, 70});
  look::caption(world, join, "JOIN BY CODE", 26);
  config.privateRoomJoin = join.handle();
}

// The pass-and-play screen (hidden): a button per seat that goes through its choices, START
// and CLOSE.
GameObject& buildPassAndPlay(World& world, GameObject& screenRoot) {
  GameObject* window = nullptr;
  GameObject& screen = look::overlay(world, &screenRoot, "PassAndPlayScreen", {640, 900}, window);
  auto& setup = screen.AddComponent<PassAndPlayScreen>();
  look::write(look::label(world, window, "TitleText", "Pass and play", {0, 390}, {600, 70}, 40), {}, 40, look::kInk, true);
  look::label(world, window, "Heading", "Tap a seat to change who plays it", {0, 320}, {600, 44}, 24, look::kMuted);
  // Each listener copies this Ref, so a click after the screen is gone finds null and does
  // nothing.
  Ref<PassAndPlayScreen> ref(&setup);
  for (int k = 0; k < PassAndPlayScreen::kSeats; ++k) {
    // Seats go down from y 220 in steps of 120, leaving gaps of 24 between buttons 96 high. Four
    // end at -140; a fifth at -260 would run into START at -270. Object names count from 1, while
    // nextChoice gets the index from 0. The first seat has the muted colour.
    GameObject& seat = look::button(world, window, "PassAndPlaySeat" + std::to_string(k + 1), "PERSON",
                                    {0, 220.0f - 120.0f * static_cast<float>(k)}, {500, 96}, k == 0 ? look::kMuted : look::kPrimary,
                                    [ref, k] {
                                      if (PassAndPlayScreen* s = ref.get()) s->nextChoice(k);
                                    });
    // Hands over the caption's Text, again as the button's first child, so the screen can rewrite
    // "PERSON" when the choice changes.
    setup.seatTexts[static_cast<std::size_t>(k)] = seat.children().front()->GetComponent<Text>();
  }
  look::button(world, window, "PassAndPlayStart", "START", {0, -270}, {440, 100}, look::kGo, [ref] {
    if (PassAndPlayScreen* s = ref.get()) s->startMatch();
  });
  look::button(world, window, "PassAndPlayClose", "CLOSE", {0, -385}, {300, 80}, look::kMuted, [ref] {
    if (PassAndPlayScreen* s = ref.get()) s->close();
  });
  return screen;
}

// Hands the canvas back through `tables`, which the caller passes in as null and reads right after
// the call. The canvas starts hidden.
void buildTables(World& world, GameObject& screenRoot, InitMenuScript& menu, GameObject*& tables) {
  tables = &sceneNode(world, &screenRoot, "TablesCanvas", false);
  look::place(*tables, {0, 0}, {720, 1280});
  look::label(world, tables, "Heading", "Choose a table", {0, 380}, {640, 70}, 40, look::kInk, true);
  struct Table {
    const char* name;
    const char* text;
    int players, fee;
    float y;
  };
  // The stake in the caption is typed text, separate from the fee beside it, so a new stake has to
  // be changed in both. Rows are 140 apart and 110 high, which leaves a gap of 30.
  static const Table kTables[] = {{"Table2", "2 PLAYERS  ·  50", 2, 50, 220},
                                  {"Table4", "4 PLAYERS  ·  100", 4, 100, 80},
                                  {"Table2High", "2 PLAYERS  ·  500", 2, 500, -60}};
  for (const Table& t : kTables) {
    GameObject& object = look::place(sceneNode(world, tables, t.name), {0, t.y}, {540, 110});
    look::paint(object, "button", t.players == 4 ? look::kPrimary : look::kGo);
    look::caption(world, object, t.text, 32);
    object.AddComponent<Button>();
    auto& table = object.AddComponent<SelectedTabluButtonClicked>();
    // Holds the number of players, not a position in the list: Table2 and Table2High both carry 2
    // and are told apart by the fee, 50 against 500.
    table.tableNumber = t.players;
    table.fee = t.fee;
  }
  // Offline only: the computers' level.
  auto& levels = tables->AddComponent<ComputerLevelChoice>();
  GameObject& levelRow = look::place(sceneNode(world, tables, "ComputerLevel"), {0, -165}, {540, 70});
  // The handle covers the heading and the three buttons together, so the whole row can be shown or
  // hidden in one step.
  levels.row = levelRow.handle();
  look::label(world, &levelRow, "Heading", "Computer", {-200, 0}, {140, 60}, 24, look::kMuted);
  static const char* kLevelButtons[] = {"EASY", "NORMAL", "HARD"};
  Ref<ComputerLevelChoice> choice(&levels);
  for (int k = 0; k < 3; ++k) {
    // Casts the position straight to the enum, so the captions above must stay in the order of the
    // enum's values, counted from 0.
    const auto level = static_cast<rules::ComputerLevel>(k);
    // Centres fall at x -60, 65 and 190, with gaps of 10 between buttons 115 wide. The first
    // starts at -117.5, just right of the heading's edge at -130, and the last ends at 247.5,
    // inside the row's 270.
    GameObject& button = look::button(world, &levelRow, std::string("Level") + kLevelButtons[k], {}, {-60.0f + 125.0f * static_cast<float>(k), 0},
                                      {115, 60}, look::kField, [choice, level] {
                                        if (ComputerLevelChoice* c = choice.get()) c->choose(level);
                                      });
    look::caption(world, button, kLevelButtons[k], 22, look::kInk);
    levels.buttons[static_cast<std::size_t>(k)] = button.handle();
  }
  menuButton(world, tables, "BackToMenuButton", "BACK", {0, -260}, {300, 80}, look::kMuted,
             [](InitMenuScript& m) { m.backToMenuFromTableSelect(); });
  menu.tablesCanvas = tables->handle();
}

}  // namespace

// Declared ahead because buildMenuScene calls it and its body comes later.
void guardServerButtons(World& world, GameObject& menuCanvas);
void addMenuDialogs(World& world, GameObject& screenRoot, InitMenuScript& menu, GameObject& title);

// One answer of a dialog: the name its button gets in the object tree, the caption, and the menu
// method to call.
struct DialogAnswer {
  const char* name;
  const char* text;
  void (InitMenuScript::*act)() = nullptr;  // none: the answer only closes the dialog
};

// A dialog's two answers at `y` of its window: `yes` acts on the menu, `no` closes `dialog`.
void answerButtons(World& world, GameObject& window, GameObject& dialog, DialogAnswer yes, DialogAnswer no, float y) {
  // The listener keeps the world's address and finds the menu at the click, so the world must
  // outlive the button.
  World* home = &world;
  // `yes.act` is called without a check, so it must be set; `no.act` is not read. This answer does
  // not close the dialog itself, which is left to the menu method.
  look::button(world, &window, yes.name, yes.text, {130, y}, {230, 90}, look::kGo, [home, act = yes.act] {
    if (InitMenuScript* m = findMenu(*home)) (m->*act)();
  });
  const ObjectHandle handle = dialog.handle();
  look::button(world, &window, no.name, no.text, {-130, y}, {230, 90}, look::kMuted, [handle] {
    if (GameObject* d = handle.get()) d->SetActive(false);
  });
}

// The rate window (every 8th game) and the rename dialog (a tap on the player's name), the
// title's slow glow, and the grow-in of the pop-up screens.
void addMenuDialogs(World& world, GameObject& screenRoot, InitMenuScript& menu, GameObject& title) {
  // Both overlays write their window into this one pointer, so everything for the rate window has
  // to be added before the rename dialog is made.
  GameObject* window = nullptr;
  GameObject& rate = look::overlay(world, &screenRoot, "RateWindow", {580, 420}, window);
  look::label(world, window, "Message", "Enjoying Quorvana?", {0, 130}, {540, 60}, 36, look::kInk, true);
  look::label(world, window, "Detail", "A rating in the store helps other players find the game.", {0, 50}, {520, 90}, 24, look::kMuted);
  World* home = &world;
  answerButtons(world, *window, rate, {"RateButton", "RATE", &InitMenuScript::QuitApp}, {"CloseRateButton", "LATER"}, -110);
  menu.rateWindow = rate.handle();

  GameObject& rename = look::overlay(world, &screenRoot, "ChangeNameDialog", {580, 440}, window);
  look::label(world, window, "Title", "Your name", {0, 150}, {540, 60}, 36, look::kInk, true);
  GameObject& field = sceneNode(world, window, "InputNewName");
  look::field(field, {0, 50}, {480, 76}, "The name others see");
  // Points at the Text that look::field puts on the object, so the field has to be made first.
  menu.inputNewName = field.GetComponent<Text>();
  GameObject& hint = look::label(world, window, "TooShortText", "Type a name first", {0, -20}, {480, 40}, 22, look::kWarn);
  // Starts hidden; the menu gets its handle to show it when the name is refused.
  hint.SetActive(false);
  menu.tooShortText = hint.handle();
  answerButtons(world, *window, rename, {"ChangeNameButton", "SAVE", &InitMenuScript::changeUserName},
                {"CloseChangeNameButton", "CANCEL"}, -130);
  menu.changeDialog = rename.handle();
  // Needs menu.playerName to be set already, which buildMenuScene does with the top bar. Without
  // it the dialog is built but no tap opens it.
  if (Text* name = menu.playerName.get())
    name->gameObject().AddComponent<Button>().addListener([home] {
      if (InitMenuScript* m = findMenu(*home)) m->showChangeDialog();
    });

  // A gold line under the title that slowly brightens and dims.
  GameObject& glow = look::place(sceneNode(world, &screenRoot, "MenuGlow"), title.anchoredPosition + Vec2{0, -52}, {420, 8});
  // Takes no pointer hits, so the line cannot swallow a tap meant for something beneath it. The
  // colour starts faint, at 0.18 alpha.
  look::paint(glow, "panel", {0.98f, 0.76f, 0.15f, 0.18f}).raycastTarget = false;
  glow.setSiblingIndex(title.siblingIndex() + 1);  // with the title, under every pop-up screen
  glow.AddComponent<MenuEffect>().picture = glow.GetComponent<Image>();

  // Two of these screens come from earlier builders and two from above, so this has to follow them
  // all; a screen not found is skipped. One without a "Window" child gets an empty handle. Pop-ups
  // missing from the list, such as PassAndPlayScreen, get no grow-in.
  for (const char* name : {"GameConfigurationScreen", "HowToPlayScreen", "RateWindow", "ChangeNameDialog"})
    if (GameObject* screen = screenRoot.findChild(name))
      screen->AddComponent<WindowTransitionController>().window = screen->findChild("Window") ? screen->findChild("Window")->handle() : ObjectHandle{};
}

// The rules screen, opened from the menu and from the configuration screen (on its variant).
void addHowToPlay(World& world, GameObject& screenRoot, GameObject& menuCanvas) {
  const ObjectHandle screen = buildHowToPlayScreen(world, screenRoot).handle();
  // Both buttons get a copy of this action, so they open the same screen object and there is no
  // second one to keep in step.
  auto open = [screen] {
    if (GameObject* s = screen.get()) s->SetActive(true);
  };
  // Made with an empty text and captioned separately, since the caption needs its own size and
  // colour. The lookup by name on the next step is unchecked because the button has just been
  // added under that name.
  look::button(world, &menuCanvas, "HowToPlayButton", "", {0, -288}, {540, 50}, look::kPanel, open);
  look::caption(world, *menuCanvas.findChild("HowToPlayButton"), "HOW TO PLAY", 24, look::kPrimary);
  // The "?" button appears only if the configuration screen already exists; otherwise this part is
  // silently left out.
  if (GameObject* window = screenRoot.findChild("GameConfigurationScreen/Window")) {
    look::button(world, window, "RulesButton", "", {260, 400}, {76, 76}, look::kPrimary, open);
    look::caption(world, *window->findChild("RulesButton"), "?", 40);
  }
}

// The order of the calls matters: screens first, then the registry's handles, then the steps that
// search for objects by name. A new screen with a button that needs the server belongs before
// guardServerButtons.
MenuSceneObjects buildMenuScene(World& world) {
  MenuSceneObjects out;
  GameManager& gm = GameManager::Instance(world);

  GameObject& screenRoot = sceneNode(world, nullptr, "MenuScreen");
  look::fullScreen(screenRoot, look::kBackground);
  // Added before its children exist, so its fields are empty at first and are filled one by one as
  // the objects are made.
  auto& menu = screenRoot.AddComponent<InitMenuScript>();

  // The top bar: who plays and his coins.
  GameObject& bar = look::place(sceneNode(world, &screenRoot, "TopBar"), {0, 570}, {700, 120});
  look::paint(bar, "panel", look::kPanel);
  GameObject& avatar = look::place(sceneNode(world, &bar, "PlayerAvatar"), {-285, 0}, {96, 96});
  avatar.AddComponent<Image>().sprite = gm.avatarMy;
  // Replaces the name only in this Image's sprite, so the registry's avatar stays empty and still
  // counts as not set.
  if (gm.avatarMy.empty()) avatar.GetComponent<Image>()->sprite.name = "avatar-default";
  out.playerAvatar = avatar.handle();
  menu.playerAvatar = avatar.GetComponent<Image>();
  GameObject& nameObject = look::label(world, &bar, "PlayerName", gm.nameMy, {-60, 0}, {320, 60}, 28, look::kInk, true);
  nameObject.GetComponent<Text>()->align = TextAlign::Left;
  menu.playerName = nameObject.GetComponent<Text>();
  out.playerName = nameObject.handle();
  GameObject& purse = look::place(sceneNode(world, &bar, "Coins"), {230, 0}, {220, 70});
  look::paint(purse, "panel", look::kField);
  look::paint(look::place(sceneNode(world, &purse, "CoinIcon"), {-80, 0}, {50, 50}), "coin-dot", look::kGold);
  GameObject& coins = look::label(world, &purse, "CoinsText", std::to_string(gm.myPlayerData.GetCoins()), {25, 0}, {150, 60}, 30,
                                  look::kInk, true);
  // The label starts with the registry's coins as they are now; this component gets the Text so it
  // can write later amounts.
  auto& counter = coins.AddComponent<UpdateCoinsFrameValue>();
  counter.label = coins.GetComponent<Text>();
  out.coinsText = coins.handle();
  menu.coinsTextObject = coins.handle();

  GameObject& title = look::label(world, &screenRoot, "GameTitle", "QUORVANA", {0, 435}, {700, 110}, 76, look::kPrimary, true);
  menu.gameTitle = title.handle();

  GameObject& menuCanvas = sceneNode(world, &screenRoot, "MenuCanvas");
  look::place(menuCanvas, {0, 0}, {720, 1280});
  out.menuCanvas = menuCanvas.handle();
  menu.menuCanvas = menuCanvas.handle();
  // Over everything else while a match holds a seat for this account.
  auto& offer = menuCanvas.AddComponent<BackToMatchOffer>();
  Ref<BackToMatchOffer> offerRef(&offer);
  GameObject& backToMatch = look::button(world, &menuCanvas, BackToMatchOffer::kButtonName, "Back to your match", {0, 335}, {540, 80},
                                  {0.85f, 0.2f, 0.45f, 1.0f}, [offerRef] {
                                    if (BackToMatchOffer* o = offerRef.get()) o->take();
                                  });
  // Stays hidden until the offer, which gets the handle next, has a match to go back to.
  backToMatch.SetActive(false);
  offer.button = backToMatch.handle();
  // The argument is a position, not a number of players: 0 stands for two players and 1 for four.
  menuButton(world, &menuCanvas, "TwoPlayerButton", "2 PLAYERS", {0, 235}, {540, 100}, look::kGo,
             [](InitMenuScript& m) { m.ShowGameConfiguration(0); });
  GameObject& four = menuButton(world, &menuCanvas, "FourPlayerButton", "4 PLAYERS", {0, 120}, {540, 100}, look::kPrimary,
                                [](InitMenuScript& m) { m.ShowGameConfiguration(1); });
  menu.FourPlayerMenuButton = four.handle();
  menuButton(world, &menuCanvas, "QuickGameButton", "QUICK GAME", {0, 5}, {540, 100}, {0.55f, 0.3f, 0.85f, 1.0f},
             [](InitMenuScript& m) { m.startQuickGame(); });
  menuButton(world, &menuCanvas, "PlayOfflineButton", "PLAY OFFLINE", {-140, -110}, {260, 88}, {0.93f, 0.5f, 0.1f, 1.0f},
             [](InitMenuScript& m) { m.playOffline(); });
  World* home = &world;
  // The screen is looked up by name at the tap because it is built further down, and the search
  // must include inactive objects because it starts hidden.
  GameObject& passAndPlay = look::button(world, &menuCanvas, "PassAndPlayButton", {}, {140, -110}, {260, 88},
                                        {0.55f, 0.35f, 0.15f, 1.0f}, [home] {
                                          if (GameObject* screen = home->findEvenInactive("PassAndPlayScreen")) screen->SetActive(true);
                                        });
  look::caption(world, passAndPlay, "PASS AND PLAY", 22);
  // The dice screen's button (it registers the scene when nobody has yet).
  look::place(addDiceRollButton(world, &menuCanvas), {-230, -360}, {210, 80});
  menuButton(world, &menuCanvas, "SwitchUserButton", "SWITCH USER", {230, -360}, {210, 80}, look::kMuted,
             [](InitMenuScript& m) { m.switchUser(); });

  addStoreScreens(world, screenRoot, menuCanvas);

  GameObject* tables = nullptr;
  buildTables(world, screenRoot, menu, tables);
  out.tablesCanvas = tables->handle();
  buildConfiguration(world, screenRoot, menu);
  addHowToPlay(world, screenRoot, menuCanvas);
  buildPassAndPlay(world, screenRoot);

  GameObject* dialogWindow = nullptr;
  GameObject& dialog = look::overlay(world, &screenRoot, "NotEnoughCoinsDialog", {560, 360}, dialogWindow);
  look::label(world, dialogWindow, "Message", "Not enough coins for this stake", {0, 70}, {500, 120}, 32, look::kInk, true);
  // Created without an action; the listener that closes the dialog is added just below, once the
  // dialog's handle has been taken.
  GameObject& ok = look::button(world, dialogWindow, "OkButton", "OK", {0, -100}, {260, 90}, look::kPrimary, {});
  const ObjectHandle dialogHandle = dialog.handle();
  ok.GetComponent<Button>()->addListener([dialogHandle] {
    if (GameObject* d = dialogHandle.get()) d->SetActive(false);
  });
  menu.dialog = dialog.handle();
  buildWalletMenuScreens(world, screenRoot, menuCanvas);

  // The matchmaking screen: its root stays active so the seat display is awake and registered;
  // the canvas under it is what shows and hides.
  GameObject& match = sceneNode(world, nullptr, "MatchPlayer");
  out.matchPlayer = match.handle();
  menu.matchPlayer = match.handle();
  auto& root = match.AddComponent<SetMyData>();
  // Starts hidden. What must keep working while it is hidden hangs under `match`, not under this
  // canvas.
  GameObject& canvas = sceneNode(world, &match, "MatchPlayersCanvas", false);
  look::fullScreen(canvas, look::kBackground);
  out.matchPlayersCanvas = canvas.handle();
  menu.MatchPlayersCanvas = canvas.handle();
  look::label(world, &canvas, "Heading", "Finding players...", {0, 480}, {680, 70}, 40, look::kInk, true);
  GameObject& mine = look::place(sceneNode(world, &canvas, "MyAvatar"), {0, 250}, {180, 180});
  root.avatar = &mine.AddComponent<Image>();
  root.avatar->sprite = gm.avatarMy;
  if (gm.avatarMy.empty()) root.avatar->sprite.name = "avatar-default";
  root.name = &look::write(look::label(world, &canvas, "MyName", gm.nameMy, {0, 125}, {500, 50}, 30), {}, 30, look::kInk, true);
  root.matchCanvas = canvas.handle();
  // Calls the same method as "LEAVE ROOM" further down, so the two ways out behave alike. Its
  // handle goes to three places: the result, SetMyData and the menu.
  GameObject& back = screenButton(world, &canvas, "BackButton", [](ControlAvatars& s) { s.CancelWaitingForPlayer(); });
  look::place(back, {-250, 560}, {180, 80});
  look::paint(back, "button", look::kMuted);
  look::caption(world, back, "BACK", 26);
  out.backButton = back.handle();
  root.backButton = back.handle();
  menu.backButtonMatchPlayers = back.handle();

  GameObject& display = sceneNode(world, &match, "ControlAvatars");
  out.seatDisplay = display.handle();
  root.controlAvatars = display.handle();
  // The component and its two sound objects are outside the canvas, so hiding the canvas does not
  // deactivate them.
  auto& seats = display.AddComponent<ControlAvatars>();
  GameObject& join = sceneNode(world, &display, "PlayerJoinSound");
  seats.playerJoin = &join.AddComponent<AudioSource>();
  seats.playerJoin->clip = AudioClip{"player-join", 0.2, 660.0f};
  GameObject& left = sceneNode(world, &display, "PlayerLeftSound");
  seats.playerLeft = &left.AddComponent<AudioSource>();
  seats.playerLeft->clip = AudioClip{"player-left", 0.2, 330.0f};
  seats.matchPlayersCanvas = canvas.handle();
  GameObject* failedWindow = nullptr;
  GameObject& failed = look::overlay(world, &canvas, "FailedToJoinRoomWindow", {560, 300}, failedWindow);
  look::label(world, failedWindow, "Message", "Could not join the room", {0, 40}, {500, 80}, 32, look::kInk, true);
  // One handle for both the controller and the result; the pairs below are assigned the same way,
  // so the two cannot differ.
  seats.FailedToJoinRoomWindow = out.failedToJoinWindow = failed.handle();
  GameObject& cancel = screenButton(world, &canvas, "CancelButton", [](ControlAvatars& s) { s.CancelWaitingForPlayer(); });
  look::place(cancel, {0, -470}, {400, 90});
  look::paint(cancel, "button", look::kWarn);
  look::caption(world, cancel, "LEAVE ROOM");
  seats.CancelButton = out.cancelButton = cancel.handle();
  GameObject& start = screenButton(world, &canvas, "StartButtonPrivate", [](ControlAvatars& s) { s.StartGamePrivate(); });
  look::place(start, {0, -350}, {400, 100});
  look::paint(start, "button", look::kGo);
  look::caption(world, start, "START");
  seats.startButtonPrivate = out.startButtonPrivate = start.handle();
  // The code and SHARE are children of this box, so they appear and vanish with it. In its width
  // of 460 the text spans x -210 to 90 and SHARE 100 to 220.
  GameObject& code = sceneNode(world, &canvas, "RoomID", false);
  look::place(code, {0, 380}, {460, 80});
  look::paint(code, "panel", look::kPanel);
  seats.RoomIDObject = out.roomIdBox = code.handle();
  seats.RoomIDText = &look::write(look::label(world, &code, "RoomIDText", {}, {-60, 0}, {300, 70}, 34), {}, 34, look::kInk, true);
  GameObject& share = screenButton(world, &code, "ShareButton", [](ControlAvatars& s) { s.ShareCode(); });
  look::place(share, {160, 0}, {120, 60});
  look::paint(share, "button", look::kPrimary);
  look::caption(world, share, "SHARE", 22);
  // The result's arrays hold three seats, so kSeats must not go above 3 without enlarging them.
  // The centres are x -230, 0 and 230, with gaps of 30 between panels 200 wide.
  for (int k = 0; k < ControlAvatars::kSeats; ++k) {
    const float x = -230.0f + 230.0f * static_cast<float>(k);
    GameObject& seat = look::place(sceneNode(world, &canvas, "Seat " + std::to_string(k)), {x, -80}, {200, 240});
    look::paint(seat, "panel", look::kPanel);
    // The ring starts visible while the avatar and INVITE start hidden. Ring and avatar share the
    // centre (0, 10), since one takes the other's place when somebody joins.
    GameObject& progress = look::place(sceneNode(world, &seat, "Progress"), {0, 10}, {110, 110});
    look::paint(progress, "timer-ring", look::kPrimary).fillMethod = FillMethod::Radial;
    // A fixed starting share: 0.7 shows 70 percent of the ring.
    progress.GetComponent<Image>()->fillAmount = 0.7f;
    look::label(world, &progress, "Waiting", "...", {0, 0}, {100, 40}, 26, look::kMuted, true);
    GameObject& face = look::place(sceneNode(world, &seat, "OppoAvatar", false), {0, 10}, {150, 150});
    GameObject& invite = look::place(sceneNode(world, &seat, "Invite", false), {0, -85}, {160, 50});
    look::paint(invite, "button", look::kGo);
    look::caption(world, invite, "INVITE", 20);
    invite.AddComponent<Button>();
    const auto i = static_cast<std::size_t>(k);
    out.seatProgress[i] = progress.handle();
    out.seatAvatars[i] = face.handle();
    out.seatInvites[i] = invite.handle();
    // Each list grows by one entry per pass, so position k means the same seat in all of them.
    // Skipping an entry for one seat would shift the later ones.
    seats.OppoProgressBar.push_back(progress.handle());
    seats.OppoAvatar.push_back(face.handle());
    auto& picture = face.AddComponent<Image>();
    picture.sprite.name = "avatar-default";
    seats.OppoAvatarImage.emplace_back(&picture);
    seats.InviteToJoinButtons.push_back(invite.handle());
    // computerMark needs somewhere to put its Text; only the mark's handle is kept here.
    Text* cpuText = nullptr;
    seats.OppoCpuMarks.push_back(look::computerMark(world, &seat, {0, -95}, {120, 34}, cpuText).handle());
  }
  // Goes to cancelMatching, unlike BACK and "LEAVE ROOM", which call CancelWaitingForPlayer.
  GameObject& cancelGame = screenButton(world, &canvas, "CancelGameButton", [](ControlAvatars& s) { s.cancelMatching(); });
  look::place(cancelGame, {0, -580}, {300, 70});
  look::paint(cancelGame, "button", look::kMuted);
  look::caption(world, cancelGame, "CANCEL", 24);
  seats.cancelGameButton = out.cancelGameButton = cancelGame.handle();
  seats.longTimeMessage = look::label(world, &canvas, "LongTimeMessage", "This takes a while...", {0, -250}, {600, 50}, 26, look::kMuted).handle();
  // Hidden through the handle just stored; get() needs no check because the object was made one
  // step earlier.
  seats.longTimeMessage.get()->SetActive(false);
  seats.messageBubble = sceneNode(world, &canvas, "MessageBubble", false).handle();

  // What the menu's controller gives the registry when it starts (set now as well, for the
  // online manager's first look before that).
  gm.matchPlayerObject = match.handle();
  gm.backButtonMatchPlayers = back.handle();
  gm.MatchPlayersCanvas = canvas.handle();
  gm.myAvatarObject = avatar.handle();
  gm.myNameObject = nameObject.handle();
  gm.coinsTextMenu = out.coinsText;
  gm.tablesCanvas = out.tablesCanvas;
  gm.dialog = dialog.handle();
  buildSocialMenuScreens(world, screenRoot, menuCanvas, out);
  // Finds its buttons by name under menuCanvas, so it comes after every builder that was handed
  // that canvas.
  guardServerButtons(world, menuCanvas);
  // Comes last because it needs the player's name, the title's place among its siblings and the
  // finished pop-up screens.
  addMenuDialogs(world, screenRoot, menu, title);
  return out;
}

// What needs the server is not offered while it is away, with the reason where the wallet's
// buttons (which need it too) stand.
void guardServerButtons(World& world, GameObject& menuCanvas) {
  auto& guard = menuCanvas.AddComponent<ServerAwayGuard>();
  // A name that is not in the menu, or an object without a Button, is passed over without a
  // message, so renaming a button elsewhere quietly takes it out of the guard.
  for (const char* name : {"TwoPlayerButton", "FourPlayerButton", "QuickGameButton", "PrivateRoomButton", "FriendsButton",
                           "WheelButton", "ShopButton", "FacebookLinkButton"})
    if (GameObject* object = menuCanvas.findChild(name))
      if (auto* button = object->GetComponent<Button>()) guard.needServer.emplace_back(button);
  // Kept as whole objects and not as Buttons, since the text below takes their place.
  for (const char* name : {"DepositButton", "WithdrawButton", "TransferButton"})
    if (GameObject* object = menuCanvas.findChild(name)) guard.needWallet.push_back(object->handle());
  GameObject& reason = look::label(world, &menuCanvas, "ServerAwayText",
                                   "No server: online games, friends, the wheel, the shop and the wallet wait for it.", {0, 322},
                                   {680, 60}, 21, look::kWarn, true);
  // Hidden at first; the guard receives the handle and decides when it shows.
  reason.SetActive(false);
  guard.reason = reason.handle();
}

// The builder's result is dropped here, so code that opens the scene by name reaches its objects
// through the handles in GameManager.
void registerMenuScene(World& world) {
  world.addScene(kMenuSceneName, [](World& w) { buildMenuScene(w); });
}

}  // namespace quorvana
