// Plays the game as a person does, through the real window and the game's own services in
// this process: every step is a click at a screen position (found from the object tree's
// layout) or typed text. `gui_flow SCENARIO OUTDIR`, run under a virtual X display:
//   guest2   a guest logs in, configures a two-player Classic game, matchmakes, plays the
//            whole match against a computer player and sees the results with his prize
//   guest4   the same at a four-player table
//   offline  no server can be reached: the offline button, the Hard level, a two-player table,
//            a whole match against a computer player (marked "CPU · Hard") on this device
//            alone, the results
//   passplay pass-and-play from the menu: three people and a Hard computer on this device, a
//            whole match in which every person's turn starts on the hand-over screen, tapped
//            by position as a player does, to the results with four places
//   email    registers an e-mail account through the drawn form, then logs in with it
//   wallet   registers through the wallet's form (wallet, then game account), then opens the
//            menu's deposit screen
//   pair     as guest2, against another window: `gui_flow pair OUTDIR NAME SERVER_URL` (the
//            two-windows test starts two at once on one server); the finishing order goes to
//            OUTDIR/NAME.order for the test to compare
// Each step's screenshot is saved in OUTDIR and checked against what must be on it. Exit 0
// when every check passed.
#include <algorithm>
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/device/EmbeddedServer.h"
#include "app/device/GameDevice.h"
#include "board/LudoPawnController.h"
#include "match/GameGUIController.h"
#include "menus/InitMenuScript.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "scenes/board/BoardArt.h"
#include "scenes/board/BoardGeometry.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

using namespace quorvana;

namespace {

struct Shot {
  SDL_Surface* surface = nullptr;
  explicit Shot(const std::string& path) {
    if (SDL_Surface* loaded = IMG_Load(path.c_str())) {
      surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Shot() {
    if (surface) SDL_FreeSurface(surface);
  }
  // Mean distance of the pixels around `at` (window pixels) from `color`.
  bool near(Vec2 at, Color color, int radius = 3) const {
    if (!surface) return false;
    long total = 0, count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
      for (int dx = -radius; dx <= radius; ++dx) {
        const int x = static_cast<int>(at.x) + dx, y = static_cast<int>(at.y) + dy;
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) continue;
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        total += std::abs(p[0] - static_cast<int>(color.r * 255)) + std::abs(p[1] - static_cast<int>(color.g * 255)) +
                 std::abs(p[2] - static_cast<int>(color.b * 255));
        ++count;
      }
    return count > 0 && total / count < 60;
  }
  // Share of dark pixels in a canvas rectangle shown at window rectangle `r`.
  double darkShare(Vec2 topLeft, Vec2 bottomRight) const {
    if (!surface) return 0;
    long dark = 0, all = 0;
    for (int y = static_cast<int>(topLeft.y); y < static_cast<int>(bottomRight.y); ++y)
      for (int x = static_cast<int>(topLeft.x); x < static_cast<int>(bottomRight.x); ++x) {
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) continue;
        const auto* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * 4;
        dark += p[0] + p[1] + p[2] < 150;
        ++all;
      }
    return all ? static_cast<double>(dark) / static_cast<double>(all) : 0;
  }
};

class Flow {
 public:
  Flow(std::string scenario, std::filesystem::path out, std::string name, std::string server)
      : scenario_(std::move(scenario)), out_(std::move(out)), name_(std::move(name)), server_(std::move(server)) {}
  int run();

 private:
  bool steer(WindowProbe& probe);
  bool shown(const char* name) const {
    GameObject* o = world_->findEvenInactive(name);
    return o && o->activeInHierarchy();
  }
  bool clickObject(WindowProbe& probe, GameObject* object) {
    if (!object || !object->activeInHierarchy()) return false;
    const Vec2 at = rectOf(*object).center();
    probe.click(probe.toWindow(at));
    return true;
  }
  bool clickNamed(WindowProbe& probe, const char* name) { return clickObject(probe, world_->find(name)); }
  std::string snap(WindowProbe& probe, const std::string& name) {
    const std::string path = (out_ / (scenario_ + (pair() ? "-" + name_ : std::string()) + "-" + name + ".png")).string();
    if (!probe.screenshot(path)) fail("screenshot " + name + " not written");
    return path;
  }
  void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) failed_ = true;
  }
  void fail(const std::string& what) { check(false, what); }
  bool waitBetweenClicks(WindowProbe& probe) {
    if (probe.seconds() < nextAction_) return false;
    nextAction_ = probe.seconds() + 0.25;
    return true;
  }
  void playMatch(WindowProbe& probe, GameGUIController& match);
  bool steerWallet(WindowProbe& probe);
  // Clicks fields and types into them, one action per call: {field, text} pairs.
  bool fillForm(WindowProbe& probe, const std::vector<std::pair<const char*, std::string>>& fields) {
    const std::size_t i = static_cast<std::size_t>(walletStep_ / 2);
    if (i >= fields.size()) return true;
    if (walletStep_ % 2 == 0) clickNamed(probe, fields[i].first);
    else probe.type(fields[i].second);
    ++walletStep_;
    return false;
  }
  void checkMatchShot(WindowProbe& probe, const std::string& path, GameGUIController& match);
  void checkResultsWindow(GameGUIController& match);

  std::string scenario_;
  std::filesystem::path out_;
  World* world_ = nullptr;
  std::string stage_ = "login";
  double nextAction_ = 0;
  double resultsAt_ = 0;  // when the results window was first looked at
  double stageSince_ = 0;
  bool failed_ = false;
  bool done_ = false;
  bool midShot_ = false;
  bool adClosed_ = false;
  int turnsPlayed_ = 0;
  int escapeChecks_ = 0;
  bool computerMarkChecked_ = false;
  std::set<std::string> handOversTo_;  // pass-and-play: the people a hand-over was shown for
  int handOvers_ = 0;
  int walletStep_ = 0;
  double menuSeen_ = -1;
  std::string email_;
  std::string name_ = "gui";  // pair: this window's name
  std::string server_;        // pair: the shared server
  bool pair() const { return scenario_ == "pair"; }
};

bool Flow::steerWallet(WindowProbe& probe) {
  if (!waitBetweenClicks(probe)) return true;
  if (stage_ == "wallet-register") {
    if (!shown("WalletShowRegister")) return true;
    if (walletStep_ == 0) {
      clickNamed(probe, "WalletShowRegister");
      walletStep_ = 1;
      return true;
    }
    --walletStep_;
    const bool filled = fillForm(probe, {{"WalletRegisterEmail", email_}, {"WalletUsername", "Wally"},
                                         {"WalletRegisterPassword", "secret123"}, {"WalletMobile", "0123456789"}});
    ++walletStep_;
    if (!filled) return true;
    snap(probe, "wallet-register");
    clickNamed(probe, "WalletRegisterButton");
    stage_ = "menu";
    return true;
  }
  // The menu's deposit screen: the wallet's balance of the new account (0) replaced the coins.
  if (stage_ == "wallet-deposit") {
    if (!shown("SendButton")) return true;
    snap(probe, "deposit");
    check(GameManager::Instance(*world_).myPlayerData.GetCoins() == 0, "wallet: the coins are the wallet's balance of the new account");
    done_ = true;
    return false;
  }
  return true;
}

int Flow::run() {
  std::filesystem::create_directories(out_);
  const auto data = out_ / (scenario_ + "-" + name_ + "-data");
  std::filesystem::remove_all(data);
  EmbeddedServer server;
  std::string error;
  const bool offline = scenario_ == "offline" || scenario_ == "passplay";
  if (!offline && !pair() && !server.start(data / "server", error)) {
    std::fprintf(stderr, "gui_flow: server: %s\n", error.c_str());
    return 1;
  }
  DeviceConfig config;
  config.name = "gui";
  config.profile = data / "profile";
  // Offline: an address where nothing answers.
  config.server = offline ? "http://127.0.0.1:9" : pair() ? server_ : server.url();
  if (!offline && !pair()) config.wallet = server.walletUrl();
  GameDevice device(config);
  world_ = &device.world();
  device.start();
  std::random_device random;
  email_ = "player" + std::to_string(random() % 1000000) + "@example.org";

  WindowOptions window;
  window.width = 405;  // a 1280 × 720 screen's 90 % height, portrait
  window.height = 720;
  window.sound = false;
  const double scale = scenario_ == "guest4" || scenario_ == "passplay" ? 25.0 : 20.0;
  double pending = 0;
  window.advance = [&](double seconds) {
    // Two windows meet in real time (the fill-in waits 5 s for a second person); their match
    // runs faster on both alike.
    const bool realTime = pair() && world_->sceneName() != "GameScene";
    // Each frame takes at most a little wall time: on a busy machine the game slows down
    // instead of running past the clicks that play it, and a slow frame never makes the next
    // one catch up on more game time than the last (a spiral that never ends).
    seconds = std::min(seconds, pair() ? 0.1 : 1.0 / 30);
    pending += seconds * (realTime ? 1.0 : pair() ? 8.0 : scale);
    while (pending >= 0.1) {
      world_->frame(0.1);
      pending -= 0.1;
    }
  };
  window.steer = [this](WindowProbe& probe) { return steer(probe); };
  if (runWindow(*world_, window) != 0) return 1;
  if (!done_) fail("the flow did not finish (stuck at " + stage_ + ")");
  return failed_ ? 1 : 0;
}

bool Flow::steer(WindowProbe& probe) {
  if (probe.seconds() > 600) return false;
  World& world = *world_;
  GameManager& gm = GameManager::Instance(world);
  if (stage_ == "login") {
    if (!shown("GuestButton") || !waitBetweenClicks(probe)) return true;
    const std::string path = snap(probe, "login");
    Shot shot(path);
    check(shot.near(probe.toWindow(rectOf(*world.find("GuestButton")).center() + Vec2{-200, 0}), {0.12f, 0.62f, 0.32f, 1}),
          "login: the guest button is drawn where it is tapped");
    if (scenario_ == "email") {
      clickNamed(probe, "ShowRegisterButton");
      stage_ = "register";
    } else if (scenario_ == "wallet") {
      clickNamed(probe, "WalletButton");
      stage_ = "wallet-register";
    } else if (scenario_ == "offline" || scenario_ == "passplay") {
      clickNamed(probe, "PlayOfflineButton");
      stage_ = scenario_ == "passplay" ? "passplay-menu" : "offline-menu";
    } else {
      clickNamed(probe, "GuestButton");
      stage_ = "menu";
    }
    return true;
  }
  if (stage_ == "offline-menu") {
    if (world.sceneName() != "MenuScene" || !shown("PlayOfflineButton") || !waitBetweenClicks(probe)) return true;
    snap(probe, "menu");
    clickNamed(probe, "PlayOfflineButton");
    stage_ = "tables";
    return true;
  }
  if (stage_ == "passplay-menu") {
    if (world.sceneName() != "MenuScene" || !shown("PassAndPlayButton") || !waitBetweenClicks(probe)) return true;
    clickNamed(probe, "PassAndPlayButton");
    stage_ = "passplay-setup";
    return true;
  }
  if (stage_ == "passplay-setup") {
    if (!shown("PassAndPlayStart") || !waitBetweenClicks(probe)) return true;
    // Three people and a Hard computer: seat 3 from empty to a person, seat 4 on to CPU · HARD.
    auto seatText = [&](const char* name) { return world.find(name)->findDescendant("Label")->GetComponent<Text>()->text; };
    if (seatText("PassAndPlaySeat3") != "SEAT 3:  PERSON") {
      clickNamed(probe, "PassAndPlaySeat3");
      return true;
    }
    if (seatText("PassAndPlaySeat4") != "SEAT 4:  CPU · HARD") {
      clickNamed(probe, "PassAndPlaySeat4");
      return true;
    }
    snap(probe, "setup");
    check(seatText("PassAndPlaySeat1") == "SEAT 1:  PERSON" && seatText("PassAndPlaySeat2") == "SEAT 2:  PERSON",
          "pass-and-play: seats 1 and 2 are people");
    clickNamed(probe, "PassAndPlayStart");
    stage_ = "match";
    return true;
  }
  if (stage_ == "tables") {
    if (!shown("Table2") || !waitBetweenClicks(probe)) return true;
    // The computers' level first, by tapping where it is drawn.
    if (gm.offlineLevel != rules::ComputerLevel::Hard) {
      clickNamed(probe, "LevelHARD");
      return true;
    }
    snap(probe, "tables");
    clickNamed(probe, "Table2");
    stage_ = "match";
    return true;
  }
  if (stage_ == "register") {
    if (!shown("RegisterEmail") || !waitBetweenClicks(probe)) return true;
    static int step = 0;
    switch (step++) {
      case 0: clickNamed(probe, "RegisterEmail"); break;
      case 1: probe.type(email_); break;
      case 2: clickNamed(probe, "RegisterPassword"); break;
      case 3: probe.type("secret123"); break;
      case 4: clickNamed(probe, "RegisterNickname"); break;
      case 5: probe.type("Reggie"); break;
      case 6: {
        snap(probe, "register");
        auto text = [&](const char* n) { return world.findEvenInactive(n)->GetComponent<Text>()->text; };
        check(text("RegisterEmail") == email_ && text("RegisterPassword") == "secret123", "register: typed texts reached the fields");
        clickNamed(probe, "RegisterButton");
        stage_ = "menu";
        break;
      }
    }
    return true;
  }
  if (stage_ == "menu") {
    OnlineManager* online = findOnlineManager(world);
    if (world.sceneName() != "MenuScene" || !shown("TwoPlayerButton") || !online || !online->recordLoaded()) return true;
    GameObject* coins = world.find("CoinsText");
    const std::string expected = UpdateCoinsFrameValue::format(gm.myPlayerData.GetCoins());
    // The counter looks at the coins every 0.2 s of game time.
    if (menuSeen_ < 0) menuSeen_ = world.time();
    if (coins && coins->GetComponent<Text>()->text != expected && world.time() - menuSeen_ < 1.0) return true;
    if (!waitBetweenClicks(probe)) return true;
    const std::string path = snap(probe, "menu");
    check(coins && coins->GetComponent<Text>()->text == expected, "menu: the coin counter shows " + expected);
    check(world.find("PlayerName") && !world.find("PlayerName")->GetComponent<Text>()->text.empty(), "menu: the player's name is shown");
    if (scenario_ == "wallet") {
      clickNamed(probe, "DepositButton");
      stage_ = "wallet-deposit";
      return true;
    }
    if (scenario_ == "email") {
      // Log out and in again with the new account through the login form.
      clickNamed(probe, "SwitchUserButton");
      stage_ = "relogin";
      return true;
    }
    clickNamed(probe, scenario_ == "guest4" ? "FourPlayerButton" : "TwoPlayerButton");
    nextAction_ = probe.seconds() + 0.25;
    stage_ = "config";
    return true;
  }
  if (stage_ == "relogin") {
    if (!shown("LoginEmail") || !waitBetweenClicks(probe)) return true;
    static int step = 0;
    switch (step++) {
      case 0: clickNamed(probe, "LoginEmail"); break;
      case 1: probe.type(email_); break;
      case 2: clickNamed(probe, "LoginPassword"); break;
      case 3: probe.type("secret123"); break;
      case 4:
        snap(probe, "login-form");
        clickNamed(probe, "LoginButton");
        stage_ = "relogged";
        break;
    }
    return true;
  }
  if (stage_ == "relogged") {
    OnlineManager* online = findOnlineManager(world);
    if (world.sceneName() != "MenuScene" || !online || !online->recordLoaded() || !shown("TwoPlayerButton")) return true;
    check(gm.nameMy == "Reggie", "e-mail login: the account's nickname is back (" + gm.nameMy + ")");
    snap(probe, "menu-after-login");
    done_ = true;
    return false;
  }
  if (stage_.rfind("wallet-", 0) == 0) return steerWallet(probe);
  if (stage_ == "config") {
    if (!shown("StartGameButton") || !waitBetweenClicks(probe)) return true;
    clickNamed(probe, "ToggleClassic");
    snap(probe, "configuration");
    check(gm.mode == MyGameMode::Classic && gm.payoutCoins == 50, "configuration: Classic for 50 coins");
    clickNamed(probe, "StartGameButton");
    stage_ = "matchmaking";
    return true;
  }
  if (stage_ == "matchmaking") {
    if (world.sceneName() == "GameScene") {
      stage_ = "match";
      return true;
    }
    if (shown("MatchPlayersCanvas") && probe.seconds() > nextAction_ && !midShot_) {
      midShot_ = true;
      snap(probe, "matchmaking");
      check(shown("MyName") && world.find("MyName")->GetComponent<Text>()->text == gm.nameMy, "matchmaking: own name on the screen");
    }
    // The computer that fills the empty seat is marked as one there.
    if (!pair() && !computerMarkChecked_)
      if (GameObject* seat = world.find("Seat 0"); seat && seat->findDescendant("OppoAvatar")->activeInHierarchy()) {
        computerMarkChecked_ = true;
        GameObject* mark = seat->findDescendant("CpuMark");
        snap(probe, "matchmaking-cpu");
        check(mark && mark->activeInHierarchy(), "matchmaking: the computer's seat carries the CPU mark");
      }
    return true;
  }
  if (stage_ == "match") {
    GameGUIController* match = findMatchController(world);
    if (!match || !match->setupDone()) return true;
    if (match->FinishWindowActive) {
      stage_ = "results";
      nextAction_ = probe.seconds() + 1.0;
      resultsAt_ = nextAction_;
      return true;
    }
    playMatch(probe, *match);
    return true;
  }
  if (stage_ == "results") {
    if (probe.seconds() < nextAction_) return true;
    // The first match of a session is never followed by an interstitial.
    if (shown("CloseAdButton")) {
      adClosed_ = true;
      clickNamed(probe, "CloseAdButton");
      nextAction_ = probe.seconds() + 1.0;
      return true;
    }
    check(!adClosed_, "results: no interstitial after the session's first match");
    GameGUIController* match = findMatchController(world);
    // The server's matches are refereed: the dice line comes with the seed it reveals at the end.
    const bool refereed = match && match->refereeLink().refereed();
    if (refereed && !match->refereeLink().verdictLine() && probe.seconds() < resultsAt_ + 10.0) return true;
    const std::string path = snap(probe, "results");
    if (refereed) {
      GameObject* line = world.find("DiceLine");
      const std::string dice = line && line->activeInHierarchy() ? line->GetComponent<Text>()->text : std::string("(none)");
      check(dice == "Dice verified", "results: the dice were checked against the server's seed (\"" + dice + "\")");
    }
    check(scenario_ == "offline" || scenario_ == "passplay" || refereed, "results: an online match is refereed");
    check(match && shown("GameFinishWindow"), "results: the window is shown");
    if (match) checkResultsWindow(*match);
    bool prizeShown = false;
    if (GameObject* window = world.find("GameFinishWindow"))
      for (const char* row : {"Row 0", "Row 1"})
        if (GameObject* line = window->findDescendant(row))
          if (GameObject* amount = line->findDescendant("Amount"); amount && amount->activeInHierarchy())
            prizeShown = prizeShown || std::atoi(amount->GetComponent<Text>()->text.c_str()) > 0;
    if (scenario_ == "passplay") {
      int rows = 0, computers = 0;
      if (GameObject* window = world.find("GameFinishWindow"))
        for (const char* row : {"Row 0", "Row 1", "Row 2", "Row 3"})
          if (GameObject* line = window->findDescendant(row); line && line->activeInHierarchy()) {
            ++rows;
            GameObject* mark = line->findDescendant("CpuMark");
            if (mark && mark->activeInHierarchy() && mark->findDescendant("Label")->GetComponent<Text>()->text == "CPU · Hard") ++computers;
          }
      check(rows == 4 && computers == 1, "results: four places, the Hard computer's marked (" + std::to_string(rows) + " rows, " +
                                             std::to_string(computers) + " marked)");
      check(handOversTo_.size() == 3, "pass-and-play: each of the three people got the device (" + std::to_string(handOversTo_.size()) +
                                          " people, " + std::to_string(handOvers_) + " hand-overs)");
    } else {
      check(prizeShown, "results: a prize is shown");
    }
    check(turnsPlayed_ > 3, "match: the player rolled by clicking " + std::to_string(turnsPlayed_) + " times");
    if (pair() && match) {
      FILE* file = std::fopen((out_ / (name_ + ".order")).string().c_str(), "w");
      bool humanOpponent = false;
      for (const auto& seat : match->playerObjects) humanOpponent = humanOpponent || (!seat->isBot && seat->id != match->playerObjects[static_cast<std::size_t>(match->myIndex)]->id);
      if (file) {
        for (const auto& seat : match->playersFinished) std::fprintf(file, "%s\n", seat->id.c_str());
        std::fclose(file);
      }
      check(humanOpponent, "pair: the opponent is the other window's player, not a computer");
    }
    done_ = true;
    return false;
  }
  return true;
}

void Flow::playMatch(WindowProbe& probe, GameGUIController& match) {
  if (match.myIndex < 0 || match.myIndex >= static_cast<int>(match.playerObjects.size())) return;
  const PlayerObject& me = *match.playerObjects[static_cast<std::size_t>(match.myIndex)];
  if (!waitBetweenClicks(probe)) return;
  // Escape opens the leave dialog over the board and closes it again.
  if (escapeChecks_ == 1 || escapeChecks_ == 3) {
    probe.key(SDLK_ESCAPE);
    ++escapeChecks_;
    return;
  }
  if (escapeChecks_ == 2) {
    check(shown("LeaveDialog"), "match: Escape opens the leave dialog");
    ++escapeChecks_;
    return;
  }
  if (escapeChecks_ == 4) {
    check(!shown("LeaveDialog"), "match: Escape closes it again");
    ++escapeChecks_;
  }
  // After the Escape checks, whose dialog would be over it.
  if (scenario_ == "passplay" && shown("HandOverScreen")) {
    const PlayerObject& next = *match.playerObjects[static_cast<std::size_t>(match.currentPlayerIndex)];
    const std::string text = world_->find("HandOverScreen")->findDescendant("Message")->GetComponent<Text>()->text;
    if (handOversTo_.insert(next.name).second) {
      const std::string path = snap(probe, "handover-" + next.name);
      check(text == next.name + "'s turn — tap to roll", "pass-and-play: the hand-over reads \"" + text + "\"");
      // The screen covers the board: its dark layer is drawn over the board's middle.
      Shot shot(path);
      const UiRect board = rectOf(*world_->find("LudoBoard"));
      check(!shot.near(probe.toWindow(board.center() + Vec2{0, board.h * 0.3f}), {1, 1, 1, 1}, 2),
            "pass-and-play: the board is covered while the device changes hands");
    }
    ++handOvers_;
    // A tap anywhere on it rolls: here, below the message.
    probe.click(probe.toWindow(rectOf(*world_->find("HandOverScreen")).center() + Vec2{0, -300}));
    return;
  }
  if (scenario_ == "offline" && !computerMarkChecked_) {
    computerMarkChecked_ = true;
    for (const auto& seat : match.playerObjects) {
      if (!seat->isBot) continue;
      GameObject* frame = seat->AvatarObject.get();
      GameObject* mark = frame ? frame->findDescendant("CpuMark") : nullptr;
      const std::string text = mark ? mark->findDescendant("Label")->GetComponent<Text>()->text : std::string();
      check(mark && mark->activeInHierarchy() && text == "CPU · Hard",
            "match: the computer's frame is marked \"" + text + "\" as chosen on the tables");
      check(seat->level == rules::ComputerLevel::Hard, "match: the computer plays Hard");
      check(seat->name.rfind("Guest", 0) != 0, "match: the computer is not named as a guest (" + seat->name + ")");
    }
  }
  GameObject* dice = me.dice.get();
  if (dice && dice->activeInHierarchy() && dice->GetComponent<Button>()->interactable) {
    if (!midShot_ || turnsPlayed_ == 4) {
      midShot_ = true;
      const std::string path = snap(probe, "match");
      checkMatchShot(probe, path, match);
      escapeChecks_ = 1;
    }
    ++turnsPlayed_;
    // Every other roll and pick from the keyboard in the two-player game.
    if (scenario_ == "guest2" && turnsPlayed_ % 2 == 0)
      probe.key(SDLK_SPACE);
    else
      clickObject(probe, dice);
    return;
  }
  for (const auto& handle : me.pawns) {
    GameObject* pawnObject = handle.get();
    auto* pawn = pawnObject ? pawnObject->GetComponent<LudoPawnController>() : nullptr;
    GameObject* ring = pawn ? pawn->highlight.get() : nullptr;
    if (ring && ring->activeSelf() && pawnObject->GetComponent<Button>()->interactable) {
      if (scenario_ == "guest2" && turnsPlayed_ % 2 == 0)
        probe.key(SDLK_RETURN);
      else
        clickObject(probe, pawnObject);
      return;
    }
  }
}

// The title names the local player's place; each row shows its place, the player's name and,
// for a computer player, its mark.
void Flow::checkResultsWindow(GameGUIController& match) {
  GameObject* window = world_->find("GameFinishWindow");
  auto text = [](GameObject* object) { return object && object->activeInHierarchy() ? object->GetComponent<Text>()->text : std::string(); };
  int myPlace = 0;
  for (std::size_t k = 0; k < match.playersFinished.size(); ++k)
    if (match.playersFinished[k]->id == match.playerObjects[static_cast<std::size_t>(match.myIndex)]->id) myPlace = static_cast<int>(k) + 1;
  const std::string title = text(window ? window->findDescendant("Title") : nullptr);
  const bool shared = GameManager::Instance(*world_).passAndPlay;
  const std::string expected = shared ? match.playersFinished.front()->name + " won"
                               : myPlace == 1 ? "You won" : myPlace == 2 ? "2nd place" : myPlace == 3 ? "3rd place" : "4th place";
  check((shared || myPlace > 0) && title == expected,
        "results: titled \"" + title + "\"" + (shared ? " for the winner" : " for place " + std::to_string(myPlace)));
  for (std::size_t k = 0; k < match.playersFinished.size() && window; ++k) {
    GameObject* row = window->findDescendant(("Row " + std::to_string(k)).c_str());
    const PlayerObject& seat = *match.playersFinished[k];
    const bool bot = row && row->findDescendant("CpuMark") && row->findDescendant("CpuMark")->activeInHierarchy();
    check(row && text(row->findDescendant("Number")) == std::to_string(k + 1) && text(row->findDescendant("Name")) == seat.name &&
              bot == seat.isBot,
          "results: row " + std::to_string(k + 1) + " shows place " + std::to_string(k + 1) + ", " + seat.name + (seat.isBot ? " (computer)" : ""));
  }
  check(shown("PlayAgainButton") && shown("LeaveButton"), "results: PLAY AGAIN beside LEAVE");
}

void Flow::checkMatchShot(WindowProbe& probe, const std::string& path, GameGUIController&) {
  Shot shot(path);
  GameObject* board = world_->find("LudoBoard");
  if (!board) {
    fail("match: no board");
    return;
  }
  const UiRect r = rectOf(*board);
  // The yards' outer bands, one cell in from each corner of the board picture.
  const float cell = r.w / 15.0f;
  const Vec2 corners[4] = {{r.x + cell * 0.5f, r.y + r.h - cell * 0.5f}, {r.x + cell * 0.5f, r.y + cell * 0.5f},
                           {r.x + r.w - cell * 0.5f, r.y + cell * 0.5f}, {r.x + r.w - cell * 0.5f, r.y + r.h - cell * 0.5f}};
  int found = 0;
  for (const Vec2& corner : corners)
    for (int c = 0; c < 4; ++c)
      if (shot.near(probe.toWindow(corner), board::cornerColor(c), 2)) {
        ++found;
        break;
      }
  check(found == 4, "match: four yard colours at the board's corners (" + std::to_string(found) + ")");
  if (GameObject* face = world_->find("Dice 0")) {
    const UiRect dr = rectOf(*face);
    const double dark = shot.darkShare(probe.toWindow({dr.x, dr.y}), probe.toWindow({dr.x + dr.w, dr.y + dr.h}));
    check(dark > 0.01 && dark < 0.6, "match: the dice shows pips");
  } else {
    fail("match: no dice");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) == "pair" && argc < 5)) {
    std::fprintf(stderr, "usage: gui_flow guest2|guest4|email|offline|passplay OUTDIR | gui_flow pair OUTDIR NAME SERVER_URL\n");
    return 2;
  }
  Flow flow(argv[1], argv[2], argc > 3 ? argv[3] : "gui", argc > 4 ? argv[4] : "");
  return flow.run();
}
