// What a player meets first, played through the real window by clicks at screen positions:
// `gui_player SCENARIO OUTDIR [SERVER_URL SERVER_PID]`, under a virtual X display.
//   rooms        a host (this window) makes a private Arrow room; a second device (in this
//                process, tapped by position too) joins it by its code: both play Arrow on the
//                same board; then every phrase and emoji of the free pack, picked in the chat
//                window, reaches the second device, and its answer shows in a bubble here
//   coins        a coin pack bought in the shop raises the coin counter by its coins; a
//                cancelled purchase says so
//   drop         the server (a process the caller started, SERVER_PID) is killed mid-match:
//                within 2 s the window says so and offers the menu, which is reached and
//                offers no online screens while the server is away
//   unreachable  no server answers PLAY AS GUEST: within 3 s the window says so and offers
//                PLAY OFFLINE, which plays on under the player's name
//   keyboard     the keyboard alone: Tab to PLAY AS GUEST and Enter, in the menu Tab to HOW TO
//                PLAY and Enter, its Arrow page, Escape back
// Screenshots go to OUTDIR. Exit 0 when every check passed.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/device/EmbeddedServer.h"
#include "app/device/GameDevice.h"
#include "match/GameGUIController.h"
#include "menus/InitMenuScript.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/sdl/SdlDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Focus.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/Keys.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"
#include "state/StaticStrings.h"

using namespace quorvana;

namespace {

// True only for an object that exists and is active along with its parents. A missing object and a
// hidden one both answer false, so a step waiting on `!shown(...)` also passes when the name is
// not in the scene at all.
bool shownIn(World& world, const std::string& name) {
  GameObject* o = world.findEvenInactive(name);
  return o && o->activeInHierarchy();
}

// The text of the object `name`, or of its descendant `part` ("Window/Message").
std::string textIn(World& world, const std::string& name, const std::string& part = {}) {
  // Looks among inactive objects too, so the text returned may not be on screen; steps that care
  // pair it with `shown`. An empty answer can mean no such object, no such part, no Text
  // component, or a text that is empty.
  GameObject* o = world.findEvenInactive(name);
  if (o && !part.empty()) o = o->findDescendant(part);
  const Text* t = o ? o->GetComponent<Text>() : nullptr;
  return t ? t->text : std::string();
}

// Accepts null, so the result of a `find` can go straight in. The drop and unreachable scenarios
// use the negation for "not offered", which holds alike for a disabled, a hidden and an absent
// button.
bool usable(GameObject* o) {
  const Button* b = o ? o->GetComponent<Button>() : nullptr;
  return o && o->activeInHierarchy() && b && b->interactable;
}

// One step of a scenario: done when `act` answers true; a step that takes longer than
// `seconds` (window time) fails the scenario.
struct Step {
  // The attempt is repeated until it answers true, so everything before the final `return true`
  // may run many times. Steps therefore return false first while the screen is not ready, and make
  // their checks and screenshots once it is.
  std::string name;
  std::function<bool()> act;
  double seconds = 30;
};

// Plays one scenario as a list of steps. `run` builds the devices, has the scenario's methods
// append all their steps, then opens the window; from there `steer` attempts the current step and
// moves on when it answers true. A typical pair is one step that clicks and a next one that waits
// for the result. The lambdas hold `this` and share what they learn through members such as
// `code_`, `mark_` and `coinsBefore_`, so the order in which steps are appended matters.
class Player {
 public:
  // Takes its strings and path by value and moves them in. Nothing is started here; the devices
  // exist only for the duration of `run`.
  Player(std::string scenario, std::filesystem::path out, std::string server, int serverPid)
      : scenario_(std::move(scenario)), out_(std::move(out)), server_(std::move(server)), serverPid_(serverPid) {}
  int run();

 private:
  // ---- the window's device (A) and its clicks
  bool click(GameObject* o) {
    // False means nothing was sent, and the step tries again later. True means only that the click
    // went out, not that the screen reacted, so the effect needs a step of its own.
    if (!usable(o)) return false;
    probe_->click(probe_->toWindow(rectOf(*o).center()));
    return true;
  }
  bool click(const std::string& name) { return click(a_->find(name)); }
  bool shown(const std::string& name) { return shownIn(*a_, name); }
  // ---- the second device (B): taps at the same canvas positions, delivered at its next frame
  bool tapB(GameObject* o) {
    // This device has no window, so the canvas position is used as it is, without the `toWindow`
    // conversion that `click` needs.
    if (!usable(o)) return false;
    postTap(*b_, rectOf(*o).center());
    return true;
  }
  // Needs `b_`, which only the rooms scenario sets.
  bool tapB(const std::string& name) { return tapB(b_->find(name)); }

  void check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    // A failure does not interrupt the step: its remaining checks still run and print. The next
    // call of `steer` sees the flag and ends the run, so the steps after it are not played.
    if (!ok) failed_ = true;
  }
  void snap(const std::string& name) {
    const std::string path = (out_ / (name + ".png")).string();
    // A written picture prints nothing; one that cannot be written fails the scenario like any
    // other check.
    if (!probe_->screenshot(path)) check(false, "screenshot " + name + " written");
  }
  bool steer(WindowProbe& probe);

  void roomSteps();
  void chatSteps();
  void coinSteps();
  void dropSteps();
  void unreachableSteps();
  void keyboardSteps();
  // One Tab per call until `name` has the keyboard's focus.
  bool tabTo(const std::string& name) {
    // Reads the focus before pressing, so no extra Tab is sent once the target has it. Sending one
    // key per attempt lets the window handle it before the focus is read again. A button that
    // never receives the focus ends in the step's timeout.
    Button* focused = focusedButton(*a_);
    if (focused && focused->gameObject().name() == name) return true;
    probe_->key(SDLK_TAB);
    return false;
  }
  void loginAsGuest(bool both);
  bool inMatch(World& world) {
    // Both conditions matter to later steps, which use the result of `findMatchController` without
    // testing it for null.
    GameGUIController* gui = findMatchController(world);
    return world.sceneName() == "GameScene" && gui && gui->setupDone();
  }

  std::string scenario_;
  std::filesystem::path out_;
  std::string server_;
  int serverPid_ = 0;
  // Borrowed from the devices that are local to `run`, so the steps may use these pointers only
  // while `run` is active. `b_` stays null outside the rooms scenario.
  World* a_ = nullptr;
  World* b_ = nullptr;
  // The second device's log lines, in order of arrival. The chat steps search them to learn what
  // reached that device.
  std::vector<std::string> bLog_;
  // Set at the start of each `steer` call, before a step is attempted. It is null until then, so
  // code that appends steps may use it only inside the lambdas.
  WindowProbe* probe_ = nullptr;
  std::vector<Step> steps_;
  std::size_t step_ = 0;
  // When the current step was first attempted, in window seconds; negative means it has not been
  // attempted yet.
  double stepSince_ = -1;
  // Window time before which `steer` leaves the step alone.
  double nextAction_ = 0;
  bool failed_ = false;
  std::string code_;
  double mark_ = 0;  // a moment a step measures from (window seconds)
  int coinsBefore_ = 0;
};

// Answers 0 when every step finished and every check passed, 1 when a check, the server or the
// window failed, and 2 for an unknown scenario.
int Player::run() {
  std::filesystem::create_directories(out_);
  const auto data = out_ / (scenario_ + "-data");
  // Profiles and server data of an earlier run would change what the player meets first, so each
  // run starts from an empty directory. The screenshots lie beside it in `out_` and are kept until
  // overwritten.
  std::filesystem::remove_all(data);
  // Declared before the devices, so it is destroyed after them and they never outlive the server
  // they talk to.
  EmbeddedServer server;
  std::string error;
  // The drop scenario needs a server in a process of its own because it kills that process, and
  // unreachable needs none. For the three scenarios here, a server URL given by the caller is
  // replaced by this server's.
  const bool ownServer = scenario_ == "rooms" || scenario_ == "coins" || scenario_ == "keyboard";
  if (ownServer) {
    if (!server.start(data / "server", error)) {
      std::fprintf(stderr, "gui_player: server: %s\n", error.c_str());
      return 1;
    }
    server_ = server.url();
  }
  if (scenario_ == "unreachable") server_ = "http://127.0.0.1:9";  // nothing answers there
  DeviceConfig config;
  config.name = "window";
  config.profile = data / "window";
  config.server = server_;
  // Only the server started here supplies a wallet address; in the other scenarios the setting
  // keeps its default.
  if (ownServer) config.wallet = server.walletUrl();
  GameDevice device(config);
  a_ = &device.world();
  std::unique_ptr<GameDevice> second;
  if (scenario_ == "rooms") {
    // Copied from the first device's configuration, so both meet on the same server. The name and
    // profile must differ, or the two would share one stored identity directory.
    DeviceConfig other = config;
    other.name = "second";
    other.profile = data / "second";
    // The sink writes into a member of this object, which outlives the second device.
    other.logSink = [this](std::string_view line) { bLog_.emplace_back(line); };
    second = std::make_unique<GameDevice>(other);
    b_ = &second->world();
    second->start();
  }
  device.start();

  if (scenario_ == "rooms") {
    roomSteps();
    // The chat takes place in the match that the room steps leave open, so these must be appended
    // second.
    chatSteps();
  } else if (scenario_ == "coins") {
    coinSteps();
  } else if (scenario_ == "drop") {
    dropSteps();
  } else if (scenario_ == "unreachable") {
    unreachableSteps();
  } else if (scenario_ == "keyboard") {
    keyboardSteps();
  } else {
    std::fprintf(stderr, "gui_player: unknown scenario %s\n", scenario_.c_str());
    return 2;
  }

  WindowOptions window;
  // 405 to 720 is 9 to 16.
  window.width = 405;  // a 1280 × 720 screen's 90 % height, portrait
  window.height = 720;
  window.sound = false;
  window.advance = [&](double seconds) {
    // Real time: the two devices meet and the server's answers come as they would. A slow
    // frame on a busy machine never makes the next one catch up on more than 0.1 s.
    seconds = std::min(seconds, 0.1);
    // Both worlds advance by the same capped time in the same call: a frame of 0.4 s moves each of
    // them by 0.1 s. The second device has no loop of its own and would stand still without this.
    a_->frame(seconds);
    if (b_) b_->frame(seconds);
  };
  window.steer = [this](WindowProbe& probe) { return steer(probe); };
  // The steps are all appended by now. The list must not grow while the window runs, since `steer`
  // holds a reference into it during an attempt.
  if (runWindow(*a_, window) != 0) return 1;
  // Catches a window that closed before the last step, which would otherwise pass with no failed
  // check. After a failed check it also prints a line, naming the step that would have come next;
  // after a timeout it names the step that timed out.
  if (step_ < steps_.size()) check(false, "the scenario did not finish (stuck at " + steps_[step_].name + ")");
  return failed_ ? 1 : 0;
}

// Called by the window as it runs; true keeps the window going, false ends it. It ends when the
// steps are used up or a check has failed, which is noticed on the call after the one that caused
// it.
bool Player::steer(WindowProbe& probe) {
  probe_ = &probe;
  if (step_ >= steps_.size() || failed_) return false;
  if (probe.seconds() < nextAction_) return true;
  // At most about ten attempts a second, so a repeated click or key leaves the screen some frames
  // to answer.
  nextAction_ = probe.seconds() + 0.1;
  // The limit counts from the first attempt, so the 0.3 s pause after the step before is not
  // charged to this one.
  if (stepSince_ < 0) stepSince_ = probe.seconds();
  Step& step = steps_[step_];
  // The time limit is looked at only after an attempt that answered false, so a late success still
  // counts. A step of 10 s first tried at 12.0 fails at its first unsuccessful attempt after 22.0.
  if (step.act()) {
    ++step_;
    stepSince_ = -1;
    nextAction_ = probe.seconds() + 0.3;  // the next click after the screen answered
  } else if (probe.seconds() - stepSince_ > step.seconds) {
    check(false, step.name + " (no result in " + std::to_string(static_cast<int>(step.seconds)) + " s)");
    return false;
  }
  return true;
}

void Player::loginAsGuest(bool both) {
  steps_.push_back({"guest login", [this, both] {
                      // Neither device is tapped until both show the button, so the step cannot
                      // log in one of them and then repeat itself for the other. With `both` false
                      // the second world is not touched, as it may be null.
                      if (!shown("GuestButton") || (both && !shownIn(*b_, "GuestButton"))) return false;
                      click("GuestButton");
                      if (both) tapB("GuestButton");
                      return true;
                    }});
  steps_.push_back({"menu after the login", [this, both] {
                      auto ready = [](World& w) {
                        OnlineManager* online = findOnlineManager(w);
                        // The scene alone is not enough: the online manager has to report itself
                        // ready and the button has to be visible before the next step clicks in
                        // the menu.
                        return w.sceneName() == "MenuScene" && online && online->readyForMenu() && shownIn(w, "TwoPlayerButton");
                      };
                      return ready(*a_) && (!both || ready(*b_));
                    }});
}

// ---------------------------------------------------------------- a private Arrow room by code

void Player::roomSteps() {
  loginAsGuest(true);
  steps_.push_back({"host: PRIVATE", [this] { return click("PrivateRoomButton"); }});
  steps_.push_back({"host: the Arrow variant", [this] { return shown("ToggleArrow") && click("ToggleArrow"); }});
  steps_.push_back({"host: START", [this] {
                      snap("rooms-host-configuration");
                      return click("StartGameButton");
                    }});
  steps_.push_back({"host: the room's code", [this] {
                      // The label is read again on each attempt until it holds exactly eight
                      // digits, so an empty or other text is not taken for a code. The accepted
                      // value stays in `code_` for the joiner to type.
                      code_ = textIn(*a_, "RoomIDText");
                      return code_.size() == 8 && std::all_of(code_.begin(), code_.end(), ::isdigit);
                    }});
  // The joiner never touches the variant: it comes with the room.
  steps_.push_back({"joiner: PRIVATE", [this] { return tapB("PrivateRoomButton"); }});
  steps_.push_back({"joiner: JOIN BY CODE", [this] { return shownIn(*b_, "PrivateRoomJoin") && tapB("PrivateRoomJoin"); }});
  steps_.push_back({"joiner: the code field", [this] { return shownIn(*b_, "CodeInputField") && tapB("CodeInputField"); }});
  steps_.push_back({"joiner: types the code", [this] {
                      // The text is posted to the device, not to a named field, so the tap on the
                      // code field has to come first.
                      postText(*b_, code_);
                      return true;
                    }});
  steps_.push_back({"joiner: JOIN", [this] { return tapB("JoinByCodeButton"); }});
  // `click` answers false while the button is hidden or disabled, which is how the host waits for
  // it.
  steps_.push_back({"host: START when the joiner sits", [this] { return click("StartButtonPrivate"); }, 30});
  steps_.push_back({"both in the match", [this] { return inMatch(*a_) && inMatch(*b_); }, 30});
  steps_.push_back({"both play Arrow on the same board", [this] {
                      GameManager& ga = GameManager::Instance(*a_);
                      GameManager& gb = GameManager::Instance(*b_);
                      // Both worlds passed `inMatch` in the step before. The checks here run once
                      // and do not wait, so a difference is reported as a failure at once.
                      check(ga.mode == MyGameMode::Arrow && gb.mode == MyGameMode::Arrow,
                            std::string("rooms: both devices play Arrow (host ") + toString(ga.mode) + ", joiner " + toString(gb.mode) + ")");
                      auto arrowsShown = [](World& w) {
                        int n = 0;
                        // Adds 1 for each arrow that exists and is active; the null test comes
                        // first because a reference may be empty.
                        for (const auto& arrow : findMatchController(w)->boardArrows) n += arrow.get() && arrow.get()->activeInHierarchy();
                        return n;
                      };
                      const int na = arrowsShown(*a_), nb = arrowsShown(*b_);
                      check(na == 4 && nb == 4, "rooms: both boards show the four arrows (" + std::to_string(na) + ", " + std::to_string(nb) + ")");
                      // The same board: the same seats in the same turn order, the same stake.
                      auto seats = [](World& w) {
                        std::string ids;
                        // Joining the ids in list order makes the comparison sensitive to turn
                        // order: "a;b;" and "b;a;" differ though the same players sit there.
                        for (const auto& seat : findMatchController(w)->playerObjects) ids += seat->id + ";";
                        return ids;
                      };
                      check(seats(*a_) == seats(*b_) && ga.payoutCoins == gb.payoutCoins,
                            "rooms: the same turn order and stake on both devices");
                      snap("rooms-arrow-match");
                      return true;
                    }});
}

// ---------------------------------------------------------------- chat: every phrase and emoji

void Player::chatSteps() {
  // The free pack: its phrases, then its emoji (indices 0 to emojiPerPack - 1).
  struct Pick {
    bool emoji;
    std::size_t index;
    std::string phrase;
  };
  // Shared pointers, because the lambdas run long after this function has returned. A reference to
  // a local would dangle by then.
  auto picks = std::make_shared<std::vector<Pick>>();
  for (std::size_t i = 0; i < StaticStrings::chatMessages.size(); ++i) picks->push_back({false, i, StaticStrings::chatMessages[i]});
  // The count is written out, so it has to follow the size of the free pack. An index with no
  // child in the list would leave its step waiting until it times out.
  for (std::size_t k = 0; k < 12; ++k) picks->push_back({true, k, {}});
  auto received = std::make_shared<int>(0);
  for (std::size_t p = 0; p < picks->size(); ++p) {
    const Pick pick = (*picks)[p];
    const std::string what = pick.emoji ? "emoji " + std::to_string(pick.index) : "\"" + pick.phrase + "\"";
    steps_.push_back({"chat: pick " + what, [this, pick, p] {
                        // The `&& false` keeps the step unfinished even when the click was sent:
                        // the window opens first, and the choice is made on a later attempt. It
                        // also reopens the chat if it has closed after the previous pick.
                        if (!shown("ChatWindow")) return click("ChatButton") && false;  // open it, then pick
                        GameObject* list = a_->find(pick.emoji ? "Emoji" : "Phrases");
                        GameObject* target = list ? list->child(pick.index) : nullptr;
                        if (!target) return false;
                        if (p == 0) snap("chat");
                        if (!target->activeInHierarchy()) {
                          // Out of view: scroll the list towards it, as a player does.
                          auto* grid = list->GetComponent<GridLayout>();
                          // Compares the target's row with the first row in view. With a
                          // `lineLength` of 4 and `firstLine()` at 1, index 9 lies in row 2 and
                          // scrolls forward, while index 2 lies in row 0 and scrolls back. The
                          // `max` avoids a division by zero, and a list without a grid scrolls
                          // back.
                          const bool on = grid && static_cast<int>(pick.index) / std::max(1, grid->lineLength) >= grid->firstLine();
                          click(pick.emoji ? (on ? "EmojiOn" : "EmojiBack") : (on ? "PhrasesDown" : "PhrasesUp"));
                          // One scroll click per attempt; the step repeats until the target is
                          // active and can be clicked.
                          return false;
                        }
                        return click(target);
                      }});
    steps_.push_back({"chat: " + what + " reaches the second device", [this, pick, received] {
                        // An emoji is logged by its index and a phrase by its words, so emoji 3 is
                        // looked for as "Received message 3 from ". The line must begin with this;
                        // the sender's name after it is not compared.
                        const std::string line = "Received message " + (pick.emoji ? std::to_string(pick.index) : pick.phrase) + " from ";
                        const bool arrived = std::any_of(bLog_.begin(), bLog_.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; });
                        // Counted once per pick, because the step is finished as soon as this
                        // answers true.
                        if (arrived) ++*received;
                        return arrived;
                      },
                      10});
  }
  steps_.push_back({"chat: all of the pack arrived", [this, received, picks] {
                      check(*received == static_cast<int>(picks->size()),
                            "chat: " + std::to_string(*received) + " of " + std::to_string(picks->size()) + " phrases and emoji reached the second device");
                      return true;
                    }});
  // The second device answers: its bubble shows here over the board.
  steps_.push_back({"chat: the second device opens its chat", [this] { return tapB("ChatButton"); }});
  steps_.push_back({"chat: and picks \"Good Game\"", [this] {
                      GameObject* list = b_->find("Phrases");
                      // Position 11 has to hold "Good Game", since the next step compares the
                      // bubble's words. Nothing scrolls the list on this device, so the phrase
                      // must be in view when the chat opens, or the tap is refused until the step
                      // times out.
                      return list && tapB(list->child(11));
                    }});
  steps_.push_back({"chat: its bubble shows here", [this] {
                      // Corner 0 is left out, so a bubble there is not taken for the second
                      // device's answer.
                      for (int corner = 1; corner < 4; ++corner) {
                        const std::string bubble = "ChatBubble " + std::to_string(corner);
                        GameObject* b = a_->find(bubble);
                        if (b && b->activeInHierarchy() && b->findDescendant("BubbleText")->GetComponent<Text>()->text == "Good Game") {
                          // Drawn over the pot and everything else of the board: later than them.
                          GameObject* prizes = a_->find("Prizes");
                          check(prizes && b->siblingIndex() > prizes->siblingIndex(), "chat: the bubble is drawn above the pot");
                          snap("chat-bubble");
                          return true;
                        }
                      }
                      return false;
                    },
                    10});
}

// ---------------------------------------------------------------- coins

void Player::coinSteps() {
  loginAsGuest(false);
  steps_.push_back({"SHOP", [this] { return click("ShopButton"); }});
  steps_.push_back({"the coin packs are priced", [this] {
                      GameObject* pack = a_->find("CoinPack1");
                      GameObject* label = pack ? pack->findDescendant("BuyButton")->findChild("Label") : nullptr;
                      const std::string price = label ? label->GetComponent<Text>()->text : std::string();
                      // The label may be empty or hold something else at first, so the step waits
                      // for a text that begins with a dollar sign.
                      if (price.empty() || price[0] != '$') return false;
                      check(true, "coins: the first pack shows its price " + price);
                      snap("shop-coins");
                      // Has to be read before anything is bought: the later steps measure the
                      // purchase against this balance.
                      coinsBefore_ = GameManager::Instance(*a_).myPlayerData.GetCoins();
                      return true;
                    }});
  // The pack is used without a null test because the step before finished only after finding it.
  steps_.push_back({"BUY the first pack", [this] { return click(a_->find("CoinPack1")->findDescendant("BuyButton")); }});
  // The comma takes the picture of the dialog before the click that approves the payment, and the
  // click alone decides whether the step is done.
  steps_.push_back({"PAY", [this] { return shown("PurchaseDialog") && (snap("shop-payment"), click("ApproveButton")); }});
  steps_.push_back({"the counter rises by the pack's coins", [this] {
                      const int now = GameManager::Instance(*a_).myPlayerData.GetCoins();
                      // Waits for any change and then judges the amount, so a wrong sum is
                      // reported with its value and not as a timeout. From 2000 coins, 7000 passes
                      // and 6000 fails.
                      if (now == coinsBefore_) return false;
                      check(now == coinsBefore_ + 5000, "coins: the pack added " + std::to_string(now - coinsBefore_) + " coins (5000)");
                      return true;
                    }});
  steps_.push_back({"the counter shows them", [this] {
                      // The balance in the data and the text on screen are tested apart. This step
                      // waits until the label shows the new sum in the counter's own format.
                      if (textIn(*a_, "CoinsText") != UpdateCoinsFrameValue::format(coinsBefore_ + 5000)) return false;
                      check(shown("PurchaseNotice") && textIn(*a_, "PurchaseNotice") == "5 000 coins added.", "coins: the shop says the coins were added");
                      snap("shop-coins-bought");
                      return true;
                    }});
  steps_.push_back({"BUY another and cancel", [this] { return click(a_->find("CoinPack2")->findDescendant("BuyButton")); }});
  steps_.push_back({"CANCEL", [this] { return shown("PurchaseDialog") && click("RefuseButton"); }});
  steps_.push_back({"a cancelled purchase says why", [this] {
                      // The notice of the first purchase may still be there, so its being visible
                      // is not enough; the wording has to have changed. The balance must still be
                      // the starting one plus the first pack's 5000.
                      if (textIn(*a_, "PurchaseNotice").rfind("Purchase cancelled", 0) != 0 || !shown("PurchaseNotice")) return false;
                      check(GameManager::Instance(*a_).myPlayerData.GetCoins() == coinsBefore_ + 5000, "coins: a cancelled purchase adds nothing and says so");
                      snap("shop-coins-cancelled");
                      return true;
                    }});
}

// ---------------------------------------------------------------- the server goes away

void Player::dropSteps() {
  loginAsGuest(false);
  steps_.push_back({"2 PLAYERS", [this] { return click("TwoPlayerButton"); }});
  steps_.push_back({"START", [this] { return click("StartGameButton"); }});
  steps_.push_back({"the match against the computer", [this] { return inMatch(*a_); }, 40});
  steps_.push_back({"the server is killed", [this] {
                      // The test for a positive id must come first: `kill` with 0 would signal
                      // this program's own process group, and negative numbers address groups too.
                      check(serverPid_ > 0 && ::kill(serverPid_, SIGKILL) == 0, "drop: the server process is killed");
                      // Taken right after the kill, so the next step measures the whole wait. That
                      // step's first look comes about 0.3 s later, and looks follow at 0.1 s
                      // intervals, so the measured time is coarse by that much.
                      mark_ = probe_->seconds();
                      return true;
                    }});
  steps_.push_back({"the window says so within 2 s", [this] {
                      if (!shown("ConnectionLostWindow")) return false;
                      const double took = probe_->seconds() - mark_;
                      // The step itself may take 5 s, longer than the 2 s demanded, so a message
                      // that comes at 3 s fails here with its measured time.
                      check(took <= 2.0, "drop: \"" + textIn(*a_, "ConnectionLostWindow", "Message") + "\" shown " + std::to_string(took) + " s after the server went");
                      check(shown("ConnectionMenuButton") && shown("ConnectionOfflineButton") && shown("ConnectionWaitButton"),
                            "drop: it offers the menu, offline play and waiting");
                      snap("connection-lost");
                      return true;
                    },
                    5});
  steps_.push_back({"BACK TO MENU", [this] { return click("ConnectionMenuButton"); }});
  steps_.push_back({"the menu, without what needs the server", [this] {
                      // Waits for the notice about the server as well as for the menu, so the
                      // buttons are judged only once the menu shows that state.
                      if (a_->sceneName() != "MenuScene" || !shown("TwoPlayerButton") || !shown("ServerAwayText")) return false;
                      bool disabled = true;
                      // All five must be unusable; a single one that can still be clicked turns
                      // the check false.
                      for (const char* name : {"PrivateRoomButton", "FriendsButton", "WheelButton", "ShopButton", "TwoPlayerButton"})
                        disabled = disabled && !usable(a_->find(name));
                      check(disabled, "drop: PRIVATE, FRIENDS, WHEEL, SHOP and online play are not offered, with the reason shown");
                      check(usable(a_->find("PlayOfflineButton")), "drop: PLAY OFFLINE is");
                      snap("menu-server-away");
                      return true;
                    },
                    10});
}

void Player::unreachableSteps() {
  steps_.push_back({"PLAY AS GUEST", [this] {
                      if (!shown("GuestButton")) return false;
                      // Set before the click and again on each attempt, so it ends up holding the
                      // time of the click that was really sent.
                      mark_ = probe_->seconds();
                      return click("GuestButton");
                    }});
  steps_.push_back({"the window says so within 3 s", [this] {
                      if (!shown("ConnectionLostWindow")) return false;
                      const double took = probe_->seconds() - mark_;
                      check(took <= 3.0, "unreachable: \"" + textIn(*a_, "ConnectionLostWindow", "Message") + "\" shown " + std::to_string(took) + " s after the tap");
                      check(shown("ConnectionOfflineButton"), "unreachable: it offers PLAY OFFLINE");
                      snap("server-unreachable");
                      return true;
                    },
                    5});
  steps_.push_back({"PLAY OFFLINE", [this] { return click("ConnectionOfflineButton"); }});
  steps_.push_back({"the offline tables, under the player's name", [this] {
                      if (a_->sceneName() != "MenuScene" || !shown("Table2")) return false;
                      const std::string name = textIn(*a_, "PlayerName");
                      // An empty label or the word "Error" is no player's name and fails the
                      // check.
                      check(!name.empty() && name != "Error", "unreachable: the offline player is named \"" + name + "\"");
                      // Goes back to the menu, where the next step looks for the notice.
                      return click("BackToMenuButton");
                    }});
  steps_.push_back({"the menu says why the shop is not offered", [this] {
                      if (!shown("ServerAwayText")) return false;
                      check(!usable(a_->find("ShopButton")), "unreachable: the shop is not offered, and the menu says why");
                      return true;
                    }});
}

// ---------------------------------------------------------------- the keyboard alone

void Player::keyboardSteps() {
  steps_.push_back({"Tab to PLAY AS GUEST", [this] { return shown("GuestButton") && tabTo("GuestButton"); }});
  // The focus was confirmed by the step before, so Enter goes to that button. The picture is taken
  // first, while the login screen is still there.
  steps_.push_back({"Enter", [this] {
                      snap("keyboard-login");
                      probe_->key(SDLK_RETURN);
                      return true;
                    }});
  steps_.push_back({"the menu", [this] {
                      OnlineManager* online = findOnlineManager(*a_);
                      return a_->sceneName() == "MenuScene" && online && online->readyForMenu() && shown("HowToPlayButton");
                    }});
  steps_.push_back({"Tab to HOW TO PLAY", [this] { return tabTo("HowToPlayButton"); }});
  steps_.push_back({"the focus is drawn", [this] {
                      // The picture has to come before Enter, which leaves the menu and the focus
                      // mark behind.
                      snap("keyboard-focus");
                      probe_->key(SDLK_RETURN);
                      return true;
                    }});
  steps_.push_back({"the rules screen", [this] { return shown("HowToPlayScreen"); }});
  steps_.push_back({"Tab to the Arrow page", [this] { return tabTo("RulesArrow"); }});
  steps_.push_back({"Enter", [this] {
                      probe_->key(SDLK_RETURN);
                      return true;
                    }});
  steps_.push_back({"the Arrow rules", [this] {
                      if (!shown("RulesPageArrow")) return false;
                      // The search is case-sensitive, so a heading in capitals alone would not
                      // satisfy it.
                      check(textIn(*a_, "RulesPageArrow", "Rules").find("arrow") != std::string::npos, "keyboard: the Arrow page tells its rules");
                      snap("how-to-play");
                      probe_->key(SDLK_ESCAPE);
                      return true;
                    }});
  steps_.push_back({"Escape closes it", [this] { return !shown("HowToPlayScreen"); }});
  // A match from the keyboard: PLAY OFFLINE, the first table, Space to roll, the arrows to pick.
  steps_.push_back({"Tab to PLAY OFFLINE", [this] { return tabTo("PlayOfflineButton"); }});
  steps_.push_back({"Enter", [this] {
                      probe_->key(SDLK_RETURN);
                      return true;
                    }});
  steps_.push_back({"Tab to the first table", [this] { return shown("Table2") && tabTo("Table2"); }});
  steps_.push_back({"Enter", [this] {
                      probe_->key(SDLK_RETURN);
                      return true;
                    }});
  // Presses Space on each attempt until one of the pawns "Pawn 0-0" to "Pawn 0-3" shows its
  // number. The numbers are looked for before the key is sent, so no further Space goes out once a
  // pawn is waiting to be chosen.
  steps_.push_back({"Space rolls until a pawn waits for its key", [this] {
                      if (!inMatch(*a_)) return false;
                      for (int k = 0; k < 4; ++k) {
                        GameObject* pawn = a_->find("Pawn 0-" + std::to_string(k));
                        GameObject* number = pawn ? pawn->findChild("KeyNumber") : nullptr;
                        if (number && number->activeInHierarchy()) return true;
                      }
                      probe_->key(SDLK_SPACE);
                      return false;
                    },
                    // A pawn leaves the yard on a six only, and the computer plays between his
                    // rolls at its own pace: a minute and a half without a six is no fault.
                    240});
  steps_.push_back({"an arrow key picks one", [this] {
                      probe_->key(SDLK_RIGHT);
                      return true;
                    }});
  steps_.push_back({"the pick and the numbers are drawn", [this] {
                      bool picked = false, numbered = false;
                      for (int k = 0; k < 4; ++k) {
                        GameObject* pawn = a_->find("Pawn 0-" + std::to_string(k));
                        if (!pawn) continue;
                        // The mark and the number may be found on different pawns. Only the mark
                        // is waited for; once it is there, a missing number fails the check.
                        picked = picked || (pawn->findChild("KeyboardPick") && pawn->findChild("KeyboardPick")->activeInHierarchy());
                        numbered = numbered || (pawn->findChild("KeyNumber") && pawn->findChild("KeyNumber")->activeInHierarchy());
                      }
                      if (!picked) return false;
                      check(numbered, "keyboard: the movable pawns show their numbers and the picked one its mark");
                      snap("keyboard-match");
                      check(true, "keyboard: the login, the menu, the rules and a match were played with the keyboard alone");
                      return true;
                    },
                    10});
}

}  // namespace

int main(int argc, char** argv) {
  // The drop scenario cannot do without the server's address and process id. The others get by
  // with two arguments, because `run` sets the server address for them itself.
  if (argc < 3 || (std::string(argv[1]) == "drop" && argc < 5)) {
    std::fprintf(stderr, "usage: gui_player rooms|coins|unreachable|keyboard OUTDIR | gui_player drop OUTDIR SERVER_URL SERVER_PID\n");
    return 2;
  }
  // `atoi` turns a text that is no number into 0, which the drop scenario's own check rejects
  // before any signal is sent.
  Player player(argv[1], argv[2], argc > 3 ? argv[3] : "", argc > 4 ? std::atoi(argv[4]) : 0);
  return player.run();
}
