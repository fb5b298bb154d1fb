#include "app/bot/BotClient.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/bot/BotPlayer.h"
#include "app/bot/BotSocial.h"
#include "app/device/GameDevice.h"
#include "board/LudoGameController.h"
#include "match/GameGUIController.h"
#include "menus/ConnectionLostController.h"
#include "menus/StartScriptController.h"
#include "online/OnlineManager.h"
#include "online/PlayerDataSync.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/game/GameScene.h"
#include "scenes/login/LoginSplash.h"
#include "scenes/menu/MenuScene.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana::bot {
namespace {

// A phase (logging in, matchmaking, a match without a new turn) that takes longer than this
// is a hang.
constexpr double kPhaseBoundSeconds = 600.0;

// Accepts the result of a lookup directly: a null object or one without a Button gives false. The
// WorldScope must be in place around the click, since the button's handlers run inside it.
bool tap(World& world, GameObject* object) {
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  if (!button) return false;
  WorldScope scope(world);
  return button->click();
}

// Finds the field even while its form is hidden, and does nothing when the object or its Text is
// missing.
void type(World& world, const char* name, const std::string& text) {
  if (GameObject* object = world.findEvenInactive(name))
    if (auto* field = object->GetComponent<Text>()) field->text = text;
}

// False both for an object that does not exist and for one that is hidden, itself or through a
// parent.
bool shown(World& world, const char* name) {
  GameObject* object = world.findEvenInactive(name);
  return object && object->activeInHierarchy();
}

// create_directory returns true only when it made the folder, so a name already taken leads to
// another random one and two bots never share a profile made here. After 100 failed attempts the
// empty path tells run() to stop.
std::filesystem::path freshProfile() {
  std::random_device source;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = std::filesystem::temp_directory_path() / ("quorvana-bot-" + std::to_string(source()));
    std::error_code ec;
    if (std::filesystem::create_directory(folder, ec)) return folder;
  }
  return {};
}

class Bot {
 public:
  // social_ is given the member options_, not the parameter, and this relies on options_ being
  // declared, and so constructed, before it.
  Bot(const BotOptions& options, std::ostream& out, std::ostream& err)
      : options_(options), out_(out), err_(err), social_(options_, out) {}
  int run();

 private:
  void onLoginScene();
  void onMenuScene();
  void onMatchScene();
  void report(GameGUIController& match);
  void drift(GameGUIController& match);
  double step() const;
  // Tells on standard error when the server cannot be reached, and gives up after the bound.
  void watchReachability(std::chrono::steady_clock::time_point now);
  // A line of the device's log: notes failed and answered logins.
  void noteLogLine(std::string_view line);

  BotOptions options_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<GameDevice> device_;
  World* world_ = nullptr;
  BotPlayer hands_;
  BotSocial social_;
  bool socialMenuDone_ = false;
  int exitCode_ = -1;
  int gamesDone_ = 0;
  // What was acted on, by the object that stands for a scene instance.
  ObjectHandle loginActedFor_, registeredFor_, menuActedFor_, matchSeenFor_, finishSeenFor_, reportedFor_;
  double finishSeen_ = 0.0;
  int lastTurn_ = -1;
  int ownTurns_ = 0;
  // Virtual time of the last sign of progress: a login attempt, a new menu, a new match or a
  // change of turn. run() measures the hang bound from here, so a new waiting state has to renew
  // it.
  double phaseStarted_ = 0.0;
  double matchStarted_ = 0.0;
  int coinsBefore_ = 0;
  std::string room_;
  // Reachability of the server, in wall time: since when no request found an answer (reset
  // by a login that was answered), its cause, and what standard error was told.
  std::optional<std::chrono::steady_clock::time_point> unreachableSince_;
  std::optional<std::chrono::steady_clock::time_point> loginAsked_;
  std::string unreachableCause_;
  bool unreachableTold_ = false;
  bool silenceTold_ = false;
};

// Waits on the first answer this long before saying that none came yet.
constexpr double kSilenceSeconds = 8.0;

// The device's log is the only source for the login's outcome here, so both prefixes must match
// the logged wording exactly. The cause is what follows the first colon and space, or "no answer"
// when there is none.
void Bot::noteLogLine(std::string_view line) {
  constexpr std::string_view failed = "Login found no answer, again in ";
  if (line.substr(0, failed.size()) == failed) {
    const auto cause = line.find(": ");
    unreachableCause_ = cause == std::string_view::npos ? std::string("no answer") : std::string(line.substr(cause + 2));
    // The outage counts from when the login was asked for, not from when its first failure was
    // logged. Later failures update the cause but leave the start alone, so retries cannot put off
    // giving up.
    if (!unreachableSince_) unreachableSince_ = loginAsked_.value_or(std::chrono::steady_clock::now());
  } else if (line.substr(0, 13) == "Logged in as ") {
    if (unreachableTold_) err_ << "quorvana bot: " << options_.server << " answers again\n";
    unreachableSince_.reset();
    loginAsked_.reset();
    unreachableTold_ = silenceTold_ = false;
  }
}

// Runs on wall time, unlike the phase bound, so the time scale does not shorten it. Each message
// is printed once per outage; the flags are cleared when a login is answered.
void Bot::watchReachability(std::chrono::steady_clock::time_point now) {
  if (unreachableSince_ && !unreachableTold_) {
    unreachableTold_ = true;
    err_ << "quorvana bot: cannot reach " << options_.server << ": " << unreachableCause_ << "; trying again\n";
  }
  // Covers a request that has neither failed nor been answered. Once a failure is known, the
  // message above takes its place.
  if (loginAsked_ && !unreachableSince_ && !silenceTold_ &&
      std::chrono::duration<double>(now - *loginAsked_).count() > kSilenceSeconds) {
    silenceTold_ = true;
    err_ << "quorvana bot: no answer from " << options_.server << " after " << kSilenceSeconds << " s; still waiting\n";
  }
  if (unreachableSince_ && std::chrono::duration<double>(now - *unreachableSince_).count() > options_.unreachableSeconds) {
    err_ << "quorvana bot: giving up: " << options_.server << " unreachable for " << options_.unreachableSeconds
         << " s: " << unreachableCause_ << "\n";
    exitCode_ = 3;
  }
}

// Aims at 30 frames per wall second, within limits on the virtual step. Scale 1 gives 1/30 s;
// scale 10 would give 0.33 s and is held to 0.1 s, so more frames run instead; scale 0.25 is
// raised to 1/60 s.
double Bot::step() const { return std::clamp(options_.timeScale / 30.0, 1.0 / 60.0, 0.1); }

// Returns 2 at once when the profile folder cannot be used; otherwise the code that ended the
// loop.
int Bot::run() {
  std::filesystem::path profile = options_.profile.empty() ? freshProfile() : std::filesystem::path(options_.profile);
  std::error_code ec;
  std::filesystem::create_directories(profile, ec);
  if (profile.empty() || !std::filesystem::is_directory(profile)) {
    err_ << "quorvana bot: cannot use the profile folder " << profile << "\n";
    return 2;
  }
  DeviceConfig config;
  config.name = "bot";
  config.profile = profile;
  config.server = options_.server;
  config.rooms = options_.rooms;
  auto logFile = std::make_shared<std::ofstream>(profile / "bot.log", std::ios::app);
  // The sink may be called while the device is being built or torn down, when world_ is null; such
  // lines get the time 0.
  config.logSink = [this, logFile](std::string_view line) {
    *logFile << std::fixed << (world_ ? world_->time() : 0.0) << " " << line << "\n" << std::flush;
    noteLogLine(line);
  };
  device_ = std::make_unique<GameDevice>(config);
  World& world = device_->world();
  world_ = &world;
  device_->start();

  const double frame = step();
  const auto wallStart = std::chrono::steady_clock::now();
  while (exitCode_ < 0) {
    world.frame(frame);
    const std::string& scene = world.sceneName();
    if (scene == kLoginSceneName)
      onLoginScene();
    else if (scene == kMenuSceneName)
      onMenuScene();
    else if (scene == kGameSceneName)
      onMatchScene();
    if (auto* lost = findConnectionLost(world);
        lost && lost->quitRequested) {
      err_ << "quorvana bot: the application was closed\n";
      exitCode_ = 1;
    }
    if (exitCode_ < 0) watchReachability(std::chrono::steady_clock::now());
    // Counted in virtual seconds: at time scale 10 the 600 s pass in about 60 s of wall time. The
    // test on exitCode_ keeps a result already reached in this frame from being overwritten.
    if (exitCode_ < 0 && world.time() - phaseStarted_ > kPhaseBoundSeconds) {
      err_ << "quorvana bot: stuck in " << scene << " for " << kPhaseBoundSeconds << " s\n";
      exitCode_ = 3;
    }
    // The virtual clock runs timeScale times faster than the wall clock.
    const auto due = wallStart + std::chrono::duration<double>(world.time() / options_.timeScale);
    // At time scale 10, virtual second 30 is due 3 wall seconds after the start. A time already
    // past returns at once, so a late loop catches up without sleeping.
    std::this_thread::sleep_until(due);
  }
  // Cleared before the device goes, because its log sink would otherwise read the time from a
  // world being destroyed.
  world_ = nullptr;
  device_.reset();
  return exitCode_;
}

void Bot::onLoginScene() {
  World& world = *world_;
  auto* start = world.findComponent<StartScriptController>();
  if (!start) return;
  const ObjectHandle instance = start->gameObject().handle();
  if (auto* lost = findConnectionLost(world);
      lost && lost->dialogShown() && lost->problem() == ConnectionProblem::LoginError) {
    err_ << "quorvana bot: the login was refused\n";
    exitCode_ = 1;
    return;
  }
  if (!start->loginScreenShown()) return;
  if (social_.switched()) {
    exitCode_ = social_.afterSwitch(world);
    return;
  }
  if (loginActedFor_ == instance && social_.loginFrame(world)) return;
  if (loginActedFor_ != instance) {
    loginActedFor_ = instance;
    phaseStarted_ = world.time();
    if (!loginAsked_) loginAsked_ = std::chrono::steady_clock::now();
    if (social_.loginFrame(world)) return;
    if (options_.email.empty()) {
      tap(world, world.find("GuestButton"));
      return;
    }
    type(world, "LoginEmail", options_.email);
    type(world, "LoginPassword", options_.password);
    tap(world, world.find("LoginButton"));
    return;
  }
  // An e-mail login the backend refused: the account is made once.
  if (!options_.email.empty() && shown(world, "LoginInvalid") && registeredFor_ != instance) {
    registeredFor_ = instance;
    tap(world, world.find("ShowRegisterButton"));  // the registration form, as a person opens it
    type(world, "RegisterEmail", options_.email);
    type(world, "RegisterPassword", options_.password);
    type(world, "RegisterNickname", "Bot");
    tap(world, world.find("RegisterButton"));
    return;
  }
  if (registeredFor_ == instance && shown(world, "RegisterInvalid")) {
    GameObject* line = world.findEvenInactive("RegisterInvalid");
    err_ << "quorvana bot: the login was refused: " << line->GetComponent<Text>()->text << "\n";
    exitCode_ = 1;
  }
}

void Bot::onMenuScene() {
  World& world = *world_;
  GameObject* menu = world.find("MenuCanvas");
  OnlineManager* online = findOnlineManager(world);
  if (!menu || !online) return;
  // A new menu waits until the device's data writes are settled, so coinsBefore_ is not read too
  // early. A menu already acted on skips that wait.
  if (!online->recordLoaded() || (menuActedFor_ != menu->handle() && !PlayerDataSync::of(world).idle())) return;
  if (menuActedFor_ != menu->handle()) {
    if (menuActedFor_) social_.newMenu();
    menuActedFor_ = menu->handle();
    socialMenuDone_ = false;
    phaseStarted_ = world.time();
    hands_.reset();
    coinsBefore_ = GameManager::Instance(world).myPlayerData.GetCoins();
  }
  if (socialMenuDone_) return;
  if (social_.active()) {
    // Zero or more is an exit code, -2 means go on to matchmaking, and any other negative value
    // means call again next frame.
    const int social = social_.menuFrame(world);
    if (social >= 0) exitCode_ = social;
    if (social != -2) return;
  }
  socialMenuDone_ = true;
  GameManager& gm = GameManager::Instance(world);
  // What the configuration screen and a table button set before a random game.
  gm.offlineMode = false;
  gm.type = options_.type;
  gm.gamemode = options_.type == MyGameType::TwoPlayer ? 2 : 4;
  gm.mode = options_.variant;
  gm.payoutCoins = options_.stake;
  gm.requiredPlayers = options_.type == MyGameType::TwoPlayer ? 2 : 4;
  gm.GameScene = kGameSceneName;
  WorldScope scope(world);
  online->startRandomGame();
}

void Bot::onMatchScene() {
  World& world = *world_;
  GameGUIController* match = findMatchController(world);
  if (!match) return;
  const ObjectHandle instance = match->gameObject().handle();
  if (matchSeenFor_ != instance) {
    matchSeenFor_ = instance;
    matchStarted_ = phaseStarted_ = world.time();
    auto rooms = services(world).rooms;
    room_ = rooms ? rooms->roomName() : std::string();
  }
  social_.matchFrame(world, *match);
  if (!match->setupDone()) return;
  if (!match->FinishWindowActive) {
    if (match->currentPlayerIndex != lastTurn_) {
      lastTurn_ = match->currentPlayerIndex;
      if (lastTurn_ == match->myIndex && ++ownTurns_ == options_.driftAtTurn) drift(*match);
      phaseStarted_ = world.time();  // a match that moves on is no hang, however long it runs
    }
    hands_.play(world, *match);
    return;
  }
  if (reportedFor_ == instance) return;
  if (finishSeenFor_ != instance) {
    finishSeenFor_ = instance;
    finishSeen_ = world.time();
  }
  // The prize and statistics writes of this match are answered before the coins are read.
  if (!PlayerDataSync::of(world).idle() && world.time() - finishSeen_ < 60.0) return;
  // A refereed match's dice are checked once the server revealed its seed, as the match ends.
  if (match->refereeLink().refereed() && !match->refereeLink().verdictLine() && world.time() - finishSeen_ < 60.0) return;
  reportedFor_ = instance;
  report(*match);
  if (++gamesDone_ >= options_.games) {
    exitCode_ = 0;  // every write of the device has been answered (above)
    return;
  }
  // The interstitial over the results is closed first, as a player closes it.
  if (GameObject* closeAd = world.find("CloseAdButton")) tap(world, closeAd);
  if (GameObject* window = match->GameFinishWindow.get()) tap(world, window->findDescendant("LeaveButton"));
}

// The device's copy of the board goes wrong, as a fault or a lost message would make it: a
// pawn of its own in the yard stands on its start cell (else its first pawn goes back to the
// yard). The server's referee resyncs it at its turn's end.
void Bot::drift(GameGUIController& match) {
  LudoGameController* board = match.board();
  if (!board) return;
  const rules::SeatState& seat = board->boardState().seats[static_cast<std::size_t>(match.myIndex)];
  int pawn = 0;
  while (pawn < rules::kPawns && seat.pawns[static_cast<std::size_t>(pawn)].position != rules::kYard) ++pawn;
  if (pawn < rules::kPawns)
    board->placePawn(match.myIndex, pawn, 0);
  else
    board->placePawn(match.myIndex, 0, rules::kYard);
  world_->log().write("Drifted: pawn " + std::to_string(pawn % rules::kPawns) + " moved on this device only");
}

void Bot::report(GameGUIController& match) {
  nlohmann::json line;
  line["room"] = room_;
  nlohmann::json players = nlohmann::json::array(), order = nlohmann::json::array();
  nlohmann::json names = nlohmann::json::array(), avatars = nlohmann::json::array();
  for (const auto& seat : match.playerObjects) {
    players.push_back(seat->id);
    names.push_back(seat->name);
    avatars.push_back(seat->data.GetAvatarIndex());
  }
  line["names"] = names;
  line["avatars"] = avatars;
  line["stake"] = GameManager::Instance(*world_).payoutCoins;
  for (const auto& seat : match.playersFinished) order.push_back(seat->id);
  line["players"] = players;
  line["order"] = order;
  if (match.refereeLink().refereed()) line["dice"] = match.refereeLink().verdictLine().value_or("");
  line["coinsBefore"] = coinsBefore_;
  line["coinsAfter"] = GameManager::Instance(*world_).myPlayerData.GetCoins();
  line["seconds"] = std::round((world_->time() - matchStarted_) * 10.0) / 10.0;
  out_ << line.dump() << std::endl;
}

}  // namespace

int runBot(const BotOptions& options, std::ostream& out, std::ostream& err) {
  Bot bot(options, out, err);
  return bot.run();
}

}  // namespace quorvana::bot
