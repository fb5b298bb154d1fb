#pragma once
// The menu's controller on "MenuCanvas": game types, the table selection (online or offline),
// the quick game, switching user and the DiceRoll scene. It fills the registry's handles to
// the menu's objects when it starts.
#include <string>

#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class InitMenuScript : public Component {
 public:
  ObjectHandle menuCanvas, tablesCanvas, gameTitle, dialog, GameConfigurationScreen, matchPlayer, backButtonMatchPlayers,
      MatchPlayersCanvas, FourPlayerMenuButton, TheMillButton, coinsTextObject;
  ObjectHandle rateWindow;    // asks for a rating every 8 games until the player rated
  ObjectHandle changeDialog;  // the rename dialog
  Ref<Text> inputNewName;
  ObjectHandle tooShortText;
  Ref<Text> playerName;
  Ref<Image> playerAvatar;

  void Awake() override;
  void Start() override;

  // 0 two players, 1 four players, 2 private, 3 tournament; then the configuration screen.
  void ShowGameConfiguration(int index);
  void showSelectTableScene(bool challengeFriend);
  void backToMenuFromTableSelect();
  void playOffline();
  // Starts the match the results window's PLAY AGAIN asked for (see GameManager).
  void playAgain();
  // A random online game for the registry's type and stake (see sanitiseQuickGame).
  void startQuickGame();
  void startQuickGameTableNumer(int tableNumber, int fee);
  void switchUser();
  // The rate window's rate button: remembers the rating and opens the game's store page.
  void QuitApp();
  // Saves a picture of the screen as "TestScreenshot.png" in the device's folder.
  void TakeScreenshot();
  void showChangeDialog();
  // The rename dialog's confirm button: an empty name keeps the dialog open with its hint;
  // otherwise the dialog closes and the name goes to the backend, then to the menu.
  void changeUserName();
  void OpenDiceRoll();
  // Shows the not-enough-coins dialog.
  void showNotEnoughCoins();
  // Asks the wallet for the balance, which then replaces the coin count (nothing while the
  // device has no wallet id).
  void getnewbalance();

 private:
  void askForRating();
};

// The quick game's stake and table: a stake that is not one of the offered ones becomes the
// lowest, a game mode number of 0 (no type chosen yet) two players. True when the player's
// coins cover the stake.
bool sanitiseQuickGame(World& world);

// The login screen's offline button: the menu without an account, for offline tables only
// (a device that cannot reach any server still plays).
void enterMenuOffline(World& world);

// A table of `tableNumber` players for `fee`: offline the match scene at once, online a random
// game for that stake; too few coins show the not-enough-coins dialog.
void startTable(World& world, int tableNumber, int fee);

// The live menu controller of `world`, or nullptr.
InitMenuScript* findMenu(World& world);

// On each table button: its player count and fee. Offline it loads the match scene at once;
// online it starts a random game for that stake.
class SelectedTabluButtonClicked : public Component {
 public:
  int tableNumber = 2;
  int fee = 50;
  void Start() override;
  void startGame();
};

// The menu's coin counter: every 0.2 s, shows the coin count when it changed, with its
// thousands separated by a blank ("1 500").
class UpdateCoinsFrameValue : public Component {
 public:
  int currentValue = -1;
  Ref<Text> label;
  void Start() override;
  void refresh();
  static std::string format(int coins);
};

}  // namespace quorvana
