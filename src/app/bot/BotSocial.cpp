/*
 * Works the game's login, menu and match windows for the bot's social options: it finds objects by
 * name, fills in their texts, clicks their buttons and prints a JSON line per event. In the menu,
 * menuFrame runs the handler of the current step from kSteps; a handler does a small piece of
 * work, moves on through next, and otherwise is called again in the following frame. The handlers
 * share the current step, the time it began and a few flags for work already done. Login frames,
 * match frames and the report after a user switch have entry points of their own, outside these
 * steps.
 */
#include "app/bot/BotSocial.h"

#include <cassert>

#include <nlohmann/json.hpp>

#include "match/FriendRequest.h"
#include "match/GameGUIController.h"
#include "match/SmallMatchMenu.h"
#include "menus/FriendsMenu.h"
#include "online/OnlineManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Prefs.h"
#include "platform/services/SocialNetwork.h"
#include "online/PlayerDataSync.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"
#include "state/StaticStrings.h"

namespace quorvana::bot {
namespace {

// Finds hidden objects as well, so a hit says nothing about visibility; shown() tests that
// separately.
GameObject* object(World& world, const char* name) { return world.findEvenInactive(name); }

bool shown(World& world, const char* name) {
  GameObject* o = object(world, name);
  return o && o->activeInHierarchy();
}

// Gives false for a null target, for one without a Button and when the click itself reports false,
// so callers may pass in a lookup's result unchecked. The scope is still open while the click
// runs.
bool tap(World& world, GameObject* target) {
  Button* button = target ? target->GetComponent<Button>() : nullptr;
  if (!button) return false;
  WorldScope scope(world);
  return button->click();
}

bool tap(World& world, const char* name) { return tap(world, object(world, name)); }

// With `inside`, the text is read from that descendant instead of the object itself. A missing
// object, descendant or Text gives an empty string, so callers compare the result without a null
// check.
std::string textOf(World& world, const char* name, const char* inside = nullptr) {
  GameObject* o = object(world, name);
  if (o && inside) o = o->findDescendant(inside);
  const Text* text = o ? o->GetComponent<Text>() : nullptr;
  return text ? text->text : std::string();
}

// Sets the text in place without any key events, and does nothing when the object or its Text is
// missing. Whatever depends on the new text has to notice it by itself, which is why codeOpenStep
// leaves time between typing and pressing JOIN.
void type(World& world, const char* name, const std::string& value) {
  if (GameObject* o = object(world, name))
    if (auto* text = o->GetComponent<Text>()) text->text = value;
}

// The five switches' keys and values: "EnableSounds=1,EnableVibrations=0,...".
std::string settingsText(Prefs& stored) {
  std::string out;
  for (const char* key : {StaticStrings::SoundsKey, StaticStrings::VibrationsKey, StaticStrings::NotificationsKey,
                          StaticStrings::FriendsRequestesKey, StaticStrings::PrivateRoomKey})
    out += (out.empty() ? "" : ",") + std::string(key) + "=" + std::to_string(stored.GetInt(key, 0));
  return out;
}

bool PlayerDataSyncIdle(World& world) { return PlayerDataSync::of(world).idle(); }

// Wall time since the epoch, so that lines printed by several bots can be compared; world.time()
// belongs to one world and runs at its own scale.
long long wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// socialUser is not listed because loginFrame tests it itself, and inviteFriends matters only to a
// host, which privateRoom already covers.
bool BotSocial::active() const {
  return !options_.privateRoom.empty() || options_.acceptInvitations || !options_.linkSocial.empty() || options_.switchUser || options_.staySeconds > 0 || !options_.name.empty() ||
         options_.avatar >= 0 || !options_.switchOff.empty() || options_.befriend || options_.befriendMenu ||
         options_.acceptFriends;
}

// Values are strings, so numbers and booleans come out quoted, as in
// {"coins":"500","event":"linked"}. std::endl flushes the line, so a program reading the output
// through a pipe gets the event at once.
void BotSocial::print(const std::string& event, const std::map<std::string, std::string>& fields) {
  nlohmann::json line;
  line["event"] = event;
  for (const auto& [key, value] : fields) line[key] = value;
  out_ << line.dump() << std::endl;
}

void BotSocial::newMenu() {
  // One round of the private steps per run; later matches are random ones.
  if (step_ != Step::Profile && step_ != Step::Settings) step_ = Step::Done;
  // Lets befriendThroughMenu press the menu button again in the next match; it would otherwise
  // still be at Done from the last one.
  menuStep_ = MenuStep::Closed;
}

// What one menu frame sees; `inStep` is the time since the current step began.
struct BotSocial::MenuFrame {
  World& world;
  GameManager& gm;
  // May be null: the "menu" line then has an empty account, and hostWaitPlayersStep keeps waiting.
  OnlineManager* online;
  double now;
  double inStep;
};

// The menu's steps in the order of Step, each with what it does in one frame.
const BotSocial::StepRow BotSocial::kSteps[] = {
    {Step::Profile, &BotSocial::profileStep},
    {Step::Settings, &BotSocial::settingsStep},
    {Step::Link, &BotSocial::linkStep},
    {Step::LinkWait, &BotSocial::linkWaitStep},
    {Step::Choose, &BotSocial::chooseStep},
    {Step::HostConfigure, &BotSocial::hostConfigureStep},
    {Step::HostWaitCode, &BotSocial::hostWaitCodeStep},
    {Step::HostInvite, &BotSocial::hostInviteStep},
    {Step::HostWaitPlayers, &BotSocial::hostWaitPlayersStep},
    {Step::CodeOpen, &BotSocial::codeOpenStep},
    {Step::CodeWait, &BotSocial::codeWaitStep},
    {Step::WaitInvitation, &BotSocial::waitInvitationStep},
    {Step::Stay, &BotSocial::stayStep},
    {Step::Done, &BotSocial::doneStep},
};

// Runs one handler and passes on its result: -1 while there is nothing to tell the caller, -2 from
// chooseStep when no option asks for an action in the menu, 0 after a closing event such as
// stayEnd or codeNotFound. A step change takes effect at the next call, so starting at Profile
// with no social option set, the fourth call (Profile, Settings, Link, Choose) returns -2.
int BotSocial::menuFrame(World& world) {
  MenuFrame frame{world, GameManager::Instance(world), findOnlineManager(world), world.time(), 0.0};
  // A negative value marks the time before the first step. Nothing below makes it negative again,
  // not even newMenu, so the "menu" line is not repeated for later menus.
  if (stepSince_ < 0) {
    stepSince_ = frame.now;
    Prefs& stored = prefs(world);
    print("menu", {{"account", frame.online ? frame.online->accountId : ""}, {"name", frame.gm.nameMy},
                   {"coins", std::to_string(frame.gm.myPlayerData.GetCoins())}, {"avatar", frame.gm.myPlayerData.GetAvatarIndex()},
                   {"settings", settingsText(stored)}, {"wallMs", std::to_string(wallMs())}});
  }
  frame.inStep = frame.now - stepSince_;
  // The enum's value is the index into the table. Where NDEBUG removes the assertion, a row out of
  // order would silently run another step's handler.
  const StepRow& row = kSteps[static_cast<std::size_t>(step_)];
  assert(row.step == step_ && "kSteps must list every Step in the order of the enum");
  return (this->*row.run)(frame);
}

// Step and time change together, so that inStep starts at 0 again; a step set without the new time
// could find its waits already over.
void BotSocial::next(const MenuFrame& frame, Step step) {
  step_ = step;
  stepSince_ = frame.now;
}

// Taps the avatar each frame until the editor is shown, then fills it in and saves within a single
// frame, once 0.3 s of the step have passed. profileApplied_ makes a later pass go straight on to
// Settings.
int BotSocial::profileStep(MenuFrame& f) {
  if (profileApplied_ || (options_.name.empty() && options_.avatar < 0)) {
    next(f, Step::Settings);
    return -1;
  }
  if (!shown(f.world, "EditProfileWindow")) {
    tap(f.world, "PlayerAvatar");
    return -1;
  }
  if (f.inStep < 0.3) return -1;
  if (!options_.name.empty()) type(f.world, "ChangeNameField", options_.name);
  if (options_.avatar >= 0)
    if (GameObject* grid = object(f.world, "AvatarGrid")) {
      // Counts live children: one awaiting destruction stops the condition before `seen++`. When
      // facebookAvatar is set, the index moves up by one, so avatar 2 is the child met with seen
      // at 3, the fourth live one.
      int seen = 0;
      for (const auto& child : grid->children())
        if (!child->pendingDestroy() && seen++ == options_.avatar + (f.gm.facebookAvatar.empty() ? 0 : 1)) tap(f.world, child.get());
    }
  tap(f.world, "SaveProfileButton");
  profileApplied_ = true;
  print("profile", {{"name", f.gm.nameMy}, {"avatar", f.gm.myPlayerData.GetAvatarIndex()}});
  next(f, Step::Settings);
  return -1;
}

int BotSocial::settingsStep(MenuFrame& f) {
  if (settingsApplied_ || options_.switchOff.empty()) {
    next(f, Step::Link);
    return -1;
  }
  if (!shown(f.world, "SettingsWindow")) {
    tap(f.world, "SettingsButton");
    return -1;
  }
  if (f.inStep < 0.3) return -1;  // the window's switches take their listeners when it starts
  // The option's words double as the names of the switches' objects. A tap flips a switch rather
  // than setting it, so one that is already off is left alone.
  for (const auto& name : options_.switchOff)
    if (GameObject* box = object(f.world, name.c_str()))
      if (auto* toggle = box->GetComponent<Toggle>(); toggle && toggle->isOn) tap(f.world, box);
  if (GameObject* window = object(f.world, "SettingsWindow")) tap(f.world, window->findDescendant("CloseButton"));
  settingsApplied_ = true;
  print("settings", {{"settings", settingsText(prefs(f.world))}});
  next(f, Step::Link);
  return -1;
}

int BotSocial::linkStep(MenuFrame& f) {
  if (options_.linkSocial.empty()) {
    next(f, Step::Choose);
    return -1;
  }
  if (!shown(f.world, "SocialLoginDialog")) {
    // Taken again in each frame until the dialog is up, so it holds the balance from just before
    // the link; linkWaitStep prints it beside the new one.
    coinsBeforeLink_ = f.gm.myPlayerData.GetCoins();
    tap(f.world, "FacebookLinkButton");
    return -1;
  }
  type(f.world, "SocialUserField", options_.linkSocial);
  tap(f.world, "SocialLoginConfirm");
  next(f, Step::LinkWait);
  return -1;
}

int BotSocial::linkWaitStep(MenuFrame& f) {
  // The log entry alone is not enough: the coins, name and avatar below are read once the data
  // sync is idle as well.
  if (!f.world.log().has("Linked to the social network") || !PlayerDataSyncIdle(f.world)) return -1;
  print("linked", {{"coinsBefore", std::to_string(coinsBeforeLink_)}, {"coins", std::to_string(f.gm.myPlayerData.GetCoins())},
                   {"name", f.gm.nameMy}, {"avatar", f.gm.myPlayerData.GetAvatarIndex()},
                   {"linkButtonShown", shown(f.world, "FacebookLinkButton") ? "true" : "false"},
                   {"LoggedType", prefs(f.world).GetString("LoggedType")}});
  next(f, Step::Choose);
  return -1;
}

// The one choice of what the bot does in the menu, by its options in this order.
int BotSocial::chooseStep(MenuFrame& f) {
  // The first match wins and no later step leads back here: `--stay 10 --private host` opens the
  // friends menu and never hosts a room.
  if (options_.switchUser) {
    switched_ = true;
    tap(f.world, "SwitchUserButton");
    next(f, Step::Done);
  } else if (options_.staySeconds > 0) {
    tap(f.world, "FriendsButton");
    // Measured on the wall clock, because at a time scale of 10 a stay of 60 seconds in world time
    // would be over after 6. The cast is needed since a duration in double does not convert
    // implicitly to the clock's own type.
    stayUntil_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(options_.staySeconds));
    next(f, Step::Stay);
  } else if (options_.privateRoom == "host") {
    tap(f.world, "PrivateRoomButton");
    next(f, Step::HostConfigure);
  } else if (!options_.privateRoom.empty()) {
    tap(f.world, "PrivateRoomButton");
    next(f, Step::CodeOpen);
  } else if (options_.acceptInvitations) {
    next(f, Step::WaitInvitation);
  } else {
    next(f, Step::Done);
    return -2;
  }
  return -1;
}

int BotSocial::hostConfigureStep(MenuFrame& f) {
  if (!shown(f.world, "GameConfigurationScreen")) return -1;
  // The text is read anew before each tap, so the loop counts on a tap updating it at once. The
  // limit of eight keeps it finite if the stake's text does not come up.
  for (int i = 0; i < 8 && textOf(f.world, "BidText") != std::to_string(options_.stake); ++i) tap(f.world, "PlusButton");
  tap(f.world, "StartGameButton");
  next(f, Step::HostWaitCode);
  return -1;
}

int BotSocial::hostWaitCodeStep(MenuFrame& f) {
  code_ = textOf(f.world, "RoomIDText");  // "Fetching..." until the room is made
  // "Fetching..." fails with its 11 characters and a missing text with 0, so both mean another
  // frame of waiting.
  if (code_.size() != 8 || code_.find_first_not_of("0123456789") != std::string::npos) return -1;
  print("privateRoom", {{"code", code_}, {"stake", std::to_string(f.gm.payoutCoins)}});
  next(f, options_.inviteFriends ? Step::HostInvite : Step::HostWaitPlayers);
  return -1;
}

// Opens the friends menu from an empty seat and invites one online friend a frame.
int BotSocial::hostInviteStep(MenuFrame& f) {
  // The host fills one place itself, so a room for 4 invites 3 friends. Invitations sent are
  // counted here, not accepted ones; the next step waits for the players to arrive.
  if (static_cast<int>(invited_.size()) >= options_.privatePlayers - 1) {
    next(f, Step::HostWaitPlayers);
    return -1;
  }
  FacebookFriendsMenu* menu = findFriendsMenu(f.world);
  if (!shown(f.world, "FriendsMenu")) {
    // In this step stepSince_ serves as the time of the last tap. Taps on the seat are thus more
    // than 0.5 s apart, which gives the menu time to open.
    if (f.inStep > 0.5) {
      tap(f.world, "Invite");  // an empty seat of the room
      stepSince_ = f.now;
    }
    return -1;
  }
  // The conditional yields a temporary copy of the list, empty without a menu, which the loop
  // keeps alive. A handle whose object is gone gives null and is skipped.
  for (const auto& handle : menu ? menu->friendsObjects : std::vector<ObjectHandle>{}) {
    GameObject* entry = handle.get();
    auto* script = entry ? entry->GetComponent<FriendEntryScript>() : nullptr;
    if (!script || invited_.count(script->accountId) || !entry->activeSelf()) continue;
    if (!script->statusIndicatorText || script->statusIndicatorText->text != "Online") continue;
    // Recorded before the tap, so a friend is asked once even when the menu is closed and opened
    // again.
    invited_.insert(script->accountId);
    print("invited", {{"friend", script->accountId}, {"code", code_}});
    tap(f.world, entry->findDescendant("InviteFriendButton"));
    stepSince_ = f.now;
    return -1;
  }
  if (f.inStep > 3.0) {  // nobody online yet: close and look again
    tap(f.world, "CloseFriendsButton");
    stepSince_ = f.now;
  }
  return -1;
}

int BotSocial::hostWaitPlayersStep(MenuFrame& f) {
  // At least, not exactly: two players may arrive between two frames and carry the count past the
  // wanted number.
  if (f.online && f.online->roomPlayerCount() >= options_.privatePlayers) {
    print("start", {{"code", code_}, {"players", std::to_string(f.online->roomPlayerCount())}});
    tap(f.world, "StartButtonPrivate");
    next(f, Step::Done);
  }
  return -1;
}

int BotSocial::codeOpenStep(MenuFrame& f) {
  if (!shown(f.world, "GameConfigurationScreen")) return -1;
  if (!shown(f.world, "EnterPrivateCodeDialog")) {
    tap(f.world, "PrivateRoomJoin");
    return -1;
  }
  // inStep counts from the start of the step, not from the dialog's opening. The code is written
  // again in each frame from 0.2 s on, until JOIN is tapped at 0.4 s.
  if (f.inStep < 0.2) return -1;
  type(f.world, "CodeInputField", options_.privateRoom);
  if (f.inStep < 0.4) return -1;  // the dialog sees the eighth digit and enables JOIN
  tap(f.world, "JoinByCodeButton");
  next(f, Step::CodeWait);
  return -1;
}

int BotSocial::codeWaitStep(MenuFrame& f) {
  if (shown(f.world, "RoomNotFoundDialog")) {
    // The line also shows what a failed join could have left behind: the coins, the payout, the
    // JoinedByID flag and whether the device is in a room.
    auto rooms = services(f.world).rooms;
    print("codeNotFound", {{"code", options_.privateRoom},
                           {"coins", std::to_string(f.gm.myPlayerData.GetCoins())},
                           {"payoutCoins", std::to_string(f.gm.payoutCoins)},
                           {"joinedByID", f.gm.JoinedByID ? "true" : "false"},
                           {"inRoom", rooms && rooms->inRoom() ? "true" : "false"}});
    return 0;
  }
  if (shown(f.world, "MatchPlayersCanvas")) next(f, Step::Done);
  return -1;
}

int BotSocial::waitInvitationStep(MenuFrame& f) {
  if (!shown(f.world, "InvitationWindow")) return -1;
  if (!invitationPrinted_) {
    invitationPrinted_ = true;
    print("invitation", {{"text", textOf(f.world, "InvitationWindow", "Text")}, {"stake", textOf(f.world, "PayoutCoinsText")}});
    // Makes the 0.3 s below count from the window's appearance; the step itself may have begun
    // long before, while no invitation was there.
    stepSince_ = f.now;
  }
  if (f.inStep < 0.3) return -1;
  tap(f.world, "AcceptButton");
  next(f, Step::Done);
  return -1;
}

int BotSocial::stayStep(MenuFrame& f) {
  presence(f.world);
  if (std::chrono::steady_clock::now() < stayUntil_) return -1;
  const Picture& picture = f.gm.facebookAvatar;
  print("stayEnd", {{"name", f.gm.nameMy}, {"avatar", f.gm.myPlayerData.GetAvatarIndex()},
                    {"socialPicture", picture.pixels ? std::to_string(picture.width) + "x" + std::to_string(picture.height) : ""},
                    {"coins", std::to_string(f.gm.myPlayerData.GetCoins())}});
  return 0;
}

int BotSocial::doneStep(MenuFrame&) { return -1; }

// False leaves the login to the caller because no social user was given. True does not mean logged
// in: it is returned for each frame that opens the dialog or confirms it.
bool BotSocial::loginFrame(World& world) {
  if (options_.socialUser.empty()) return false;
  if (shown(world, "SocialLoginDialog")) {
    type(world, "SocialUserField", options_.socialUser);
    tap(world, "SocialLoginConfirm");
  } else {
    tap(world, "FbLoginButton");
  }
  return true;
}

// Reports what remains of the previous user after the switch. Token and picture appear only as
// kept or not, so the token itself stays out of the output.
int BotSocial::afterSwitch(World& world) {
  Prefs& stored = prefs(world);
  auto network = services(world).social;
  auto token = network ? network->currentToken() : std::nullopt;
  const GameManager& gm = GameManager::Instance(world);
  print("switchedUser", {{"LoggedType", stored.GetString("LoggedType")},
                         {"socialToken", token ? "kept" : "none"},
                         {"facebookIDMy", gm.facebookIDMy},
                         {"avatarMyUrl", gm.avatarMyUrl},
                         {"facebookAvatar", gm.facebookAvatar.empty() ? "" : "kept"},
                         {"nameMy", gm.nameMy}});
  return 0;
}

void BotSocial::presence(World& world) {
  FacebookFriendsMenu* menu = findFriendsMenu(world);
  if (!menu) return;
  for (const auto& handle : menu->friendsObjects) {
    GameObject* entry = handle.get();
    auto* script = entry ? entry->GetComponent<FriendEntryScript>() : nullptr;
    if (!script || script->accountId.empty() || !script->statusIndicatorText) continue;
    const std::string status = script->statusIndicatorText->text;
    // The lookup creates an empty status for a friend not seen before, so the first status that is
    // not empty counts as a change. Online, Online, Offline in three frames prints two lines.
    auto& seen = statusSeen_[script->accountId];
    if (seen == status) continue;
    seen = status;
    const Text* name = entry->findDescendant("FriendName") ? entry->findDescendant("FriendName")->GetComponent<Text>() : nullptr;
    print("presence", {{"friend", script->accountId}, {"name", name ? name->text : ""}, {"status", status},
                       {"wallMs", std::to_string(wallMs())}});
  }
}

void BotSocial::matchFrame(World& world, GameGUIController& match) {
  // Stands before the readiness test below, so a request is accepted even while the match is still
  // being set up.
  if (options_.acceptFriends && shown(world, "InvitationDialog")) {
    print("friendRequest", {{"text", textOf(world, "InvitationDialog", "Text")}});
    tap(world, "AcceptFriendButton");
  }
  if (!match.setupDone() || !match.AllPlayersReady) return;
  if (options_.befriendMenu) befriendThroughMenu(world);
  if (!options_.befriend) return;
  for (const auto& seat : match.playerObjects) {
    if (!seat || seat->isBot || seat->id == match.myId || askedInMatch_.count(seat->id)) continue;
    // Recorded before the outcome is known, so a player whose window offers no friend button is
    // tried once and does not hold up the seats after it.
    askedInMatch_.insert(seat->id);
    {
      WorldScope scope(world);
      match.ButtonClick(seat->id);
    }
    // tap() would find a hidden button too, so the shown() test has to come first.
    const bool asked = shown(world, "AddFriendButton") && tap(world, "AddFriendButton");
    print("friendAsked", {{"friend", seat->id}, {"sent", asked ? "true" : "false"}});
    if (GameObject* window = object(world, "PlayerInfoWindow"))
      if (GameObject* inner = window->findDescendant("Window")) inner->SetActive(false);
    return;  // one a frame
  }
}

void BotSocial::befriendThroughMenu(World& world) {
  // The menu checks the other player against the friends list when it first opens; its answer
  // is awaited for a moment before the friend button is pressed, if it is still there.
  constexpr auto kCheckWait = std::chrono::milliseconds(1500);
  switch (menuStep_) {
    case MenuStep::Closed:
      // The state advances only after a successful click; while the button is missing, the next
      // frame tries again.
      if (tap(world, "MatchMenuButton")) {
        menuStep_ = MenuStep::Checking;
        menuOpenedAt_ = std::chrono::steady_clock::now();
      }
      return;
    case MenuStep::Checking: {
      // Uses wall time because the network does not speed up with the time scale: at a scale of
      // 100, 1.5 s of world time would leave the answer 15 ms.
      if (std::chrono::steady_clock::now() - menuOpenedAt_ < kCheckWait) return;
      const std::string other = firstOtherRoomPlayer(world);
      const bool asked = shown(world, "MenuAddFriendButton") && tap(world, "MenuAddFriendButton");
      // If no request went out and the menu is still open, a second press of the same button is
      // used to put it away.
      if (!asked && shown(world, "SmallMenu")) tap(world, "MatchMenuButton");
      print("friendAsked", {{"friend", other}, {"via", "menu"}, {"sent", asked ? "true" : "false"}});
      menuStep_ = MenuStep::Done;
      return;
    }
    case MenuStep::Done:
      return;
  }
}

}  // namespace quorvana::bot
