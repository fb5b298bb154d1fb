/*
 * Carries out the social options by finding screen objects by name, reading their texts and
 * tapping their buttons, a little on each frame. menuFrame is a state machine: the profile,
 * settings and link steps come first, then Choose picks a single branch, and stepSince_ times the
 * pauses inside a step. matchFrame deals with friend requests during a match, while loginFrame and
 * afterSwitch serve the login screen. invited_, askedInMatch_ and statusSeen_ remember what was
 * handled, so that looking again on the next frame does not repeat it. Results leave through
 * print.
 */
#include "app/bot/BotSocial.h"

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

GameObject* object(World& world, const char* name) { return world.findEvenInactive(name); }

bool shown(World& world, const char* name) {
  GameObject* o = object(world, name);
  return o && o->activeInHierarchy();
}

// False when the target is null or has no Button, else what the click reports. The click runs
// inside a WorldScope for this world, so callers need not open one.
bool tap(World& world, GameObject* target) {
  Button* button = target ? target->GetComponent<Button>() : nullptr;
  if (!button) return false;
  WorldScope scope(world);
  return button->click();
}

bool tap(World& world, const char* name) { return tap(world, object(world, name)); }

// With `inside`, reads the named descendant instead of the object itself. A missing object or Text
// gives an empty string, which callers cannot tell from an empty label.
std::string textOf(World& world, const char* name, const char* inside = nullptr) {
  GameObject* o = object(world, name);
  if (o && inside) o = o->findDescendant(inside);
  const Text* text = o ? o->GetComponent<Text>() : nullptr;
  return text ? text->text : std::string();
}

// Sets the Text directly, without key events, and does nothing when the field is not found.
// Callers therefore check first that the dialog is shown.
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

long long wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// inviteFriends is left out because it matters only to a host, which privateRoom already covers;
// socialUser is left out because only loginFrame uses it.
bool BotSocial::active() const {
  return !options_.privateRoom.empty() || options_.acceptInvitations || !options_.linkSocial.empty() || options_.switchUser || options_.staySeconds > 0 || !options_.name.empty() ||
         options_.avatar >= 0 || !options_.switchOff.empty() || options_.befriend || options_.befriendMenu ||
         options_.acceptFriends;
}

// Values go out as JSON strings, numbers included, so a reader has to convert them. std::endl
// flushes after each line, so a reader on a pipe gets the event at once.
void BotSocial::print(const std::string& event, const std::map<std::string, std::string>& fields) {
  nlohmann::json line;
  line["event"] = event;
  for (const auto& [key, value] : fields) line[key] = value;
  out_ << line.dump() << std::endl;
}

void BotSocial::newMenu() {
  // One round of the private steps per run; later matches are random ones.
  if (step_ != Step::Profile && step_ != Step::Settings) step_ = Step::Done;
  // Lets befriendThroughMenu ask once more in the next match.
  menuStep_ = MenuStep::Closed;
}

// Does at most one step's work per frame. -1 means carry on and 0 ends the run; -2 comes from
// Choose when no private step was asked for, so the caller must handle it apart from the exit
// codes.
int BotSocial::menuFrame(World& world) {
  GameManager& gm = GameManager::Instance(world);
  OnlineManager* online = findOnlineManager(world);
  const double now = world.time();
  // True on the first menu frame only: from then on stepSince_ holds a time, and newMenu does not
  // reset it. The "menu" line is thus printed once per run.
  if (stepSince_ < 0) {
    stepSince_ = now;
    Prefs& stored = prefs(world);
    print("menu", {{"account", online ? online->accountId : ""}, {"name", gm.nameMy},
                   {"coins", std::to_string(gm.myPlayerData.GetCoins())}, {"avatar", gm.myPlayerData.GetAvatarIndex()},
                   {"settings", settingsText(stored)}, {"wallMs", std::to_string(wallMs())}});
  }
  auto next = [&](Step step) {
    step_ = step;
    stepSince_ = now;
  };
  // World time since the step began, or since a step last set stepSince_ again. It is computed
  // once, before the switch, so a change to stepSince_ below shows only on the next frame.
  const double inStep = now - stepSince_;
  switch (step_) {
    case Step::Profile:
      if (profileApplied_ || (options_.name.empty() && options_.avatar < 0)) {
        next(Step::Settings);
        return -1;
      }
      // The tap is repeated on each frame until the window shows, so a tap that comes too early
      // costs nothing but a frame.
      if (!shown(world, "EditProfileWindow")) {
        tap(world, "PlayerAvatar");
        return -1;
      }
      if (inStep < 0.3) return -1;
      if (!options_.name.empty()) type(world, "ChangeNameField", options_.name);
      if (options_.avatar >= 0)
        if (GameObject* grid = object(world, "AvatarGrid")) {
          // Counts only children that are not about to be destroyed. A social picture shifts the
          // count by one: avatar 3 taps the child counted as 3 without such a picture and as 4
          // with one.
          int seen = 0;
          for (const auto& child : grid->children())
            if (!child->pendingDestroy() && seen++ == options_.avatar + (gm.facebookAvatar.empty() ? 0 : 1)) tap(world, child.get());
        }
      tap(world, "SaveProfileButton");
      profileApplied_ = true;
      print("profile", {{"name", gm.nameMy}, {"avatar", gm.myPlayerData.GetAvatarIndex()}});
      next(Step::Settings);
      return -1;
    case Step::Settings:
      if (settingsApplied_ || options_.switchOff.empty()) {
        next(Step::Link);
        return -1;
      }
      if (!shown(world, "SettingsWindow")) {
        tap(world, "SettingsButton");
        return -1;
      }
      if (inStep < 0.3) return -1;  // the window's switches take their listeners when it starts
      // Only a toggle that is on gets tapped, so a switch that is already off stays off.
      for (const auto& name : options_.switchOff)
        if (GameObject* box = object(world, name.c_str()))
          if (auto* toggle = box->GetComponent<Toggle>(); toggle && toggle->isOn) tap(world, box);
      if (GameObject* window = object(world, "SettingsWindow")) tap(world, window->findDescendant("CloseButton"));
      settingsApplied_ = true;
      print("settings", {{"settings", settingsText(prefs(world))}});
      next(Step::Link);
      return -1;
    case Step::Link:
      if (options_.linkSocial.empty()) {
        next(Step::Choose);
        return -1;
      }
      if (!shown(world, "SocialLoginDialog")) {
        // Taken again on each frame until the dialog shows, so the value kept is the last one from
        // before the login is confirmed.
        coinsBeforeLink_ = gm.myPlayerData.GetCoins();
        tap(world, "FacebookLinkButton");
        return -1;
      }
      type(world, "SocialUserField", options_.linkSocial);
      tap(world, "SocialLoginConfirm");
      next(Step::LinkWait);
      return -1;
    case Step::LinkWait:
      // Both conditions are needed: the log line tells that the link was made, and the idle sync
      // that no player data is still under way when the coins and name are printed. This step has
      // no time limit of its own.
      if (!world.log().has("Linked to the social network") || !PlayerDataSyncIdle(world)) return -1;
      print("linked", {{"coinsBefore", std::to_string(coinsBeforeLink_)}, {"coins", std::to_string(gm.myPlayerData.GetCoins())},
                       {"name", gm.nameMy}, {"avatar", gm.myPlayerData.GetAvatarIndex()},
                       {"linkButtonShown", shown(world, "FacebookLinkButton") ? "true" : "false"},
                       {"LoggedType", prefs(world).GetString("LoggedType")}});
      next(Step::Choose);
      return -1;
    case Step::Choose:
      // The order sets which option wins when several are given, since one branch is taken per
      // run: with both switchUser and staySeconds set, the bot switches user and never stays.
      if (options_.switchUser) {
        switched_ = true;
        tap(world, "SwitchUserButton");
        next(Step::Done);
      } else if (options_.staySeconds > 0) {
        tap(world, "FriendsButton");
        // The stay is measured on the steady clock, in real seconds, unlike the short pauses in
        // world time. The cast is needed because fractional seconds do not convert to clock ticks
        // implicitly.
        stayUntil_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(options_.staySeconds));
        next(Step::Stay);
      } else if (options_.privateRoom == "host") {
        tap(world, "PrivateRoomButton");
        next(Step::HostConfigure);
      } else if (!options_.privateRoom.empty()) {
        tap(world, "PrivateRoomButton");
        next(Step::CodeOpen);
      } else if (options_.acceptInvitations) {
        next(Step::WaitInvitation);
      } else {
        next(Step::Done);
        return -2;
      }
      return -1;
    case Step::HostConfigure:
      if (!shown(world, "GameConfigurationScreen")) return -1;
      // Reads the stake text again after each tap and stops when it matches. The limit of 8 taps
      // ends the loop even if the text never does.
      for (int i = 0; i < 8 && textOf(world, "BidText") != std::to_string(options_.stake); ++i) tap(world, "PlusButton");
      tap(world, "StartGameButton");
      next(Step::HostWaitCode);
      return -1;
    case Step::HostWaitCode:
      code_ = textOf(world, "RoomIDText");  // "Fetching..." until the room is made
      // The placeholder fails the length test, so only a real code of eight digits gets printed.
      if (code_.size() != 8 || code_.find_first_not_of("0123456789") != std::string::npos) return -1;
      print("privateRoom", {{"code", code_}, {"stake", std::to_string(gm.payoutCoins)}});
      next(options_.inviteFriends ? Step::HostInvite : Step::HostWaitPlayers);
      return -1;
    case Step::HostInvite: {
      // The host fills one place itself: for 4 players, 3 invitations are enough.
      if (static_cast<int>(invited_.size()) >= options_.privatePlayers - 1) {
        next(Step::HostWaitPlayers);
        return -1;
      }
      FacebookFriendsMenu* menu = findFriendsMenu(world);
      if (!shown(world, "FriendsMenu")) {
        if (inStep > 0.5) {
          tap(world, "Invite");  // an empty seat of the room
          stepSince_ = now;
        }
        return -1;
      }
      // Walks a copy of the list, which is empty when there is no menu. It invites one friend per
      // frame at most, as it returns right after the tap.
      for (const auto& handle : menu ? menu->friendsObjects : std::vector<ObjectHandle>{}) {
        GameObject* entry = handle.get();
        auto* script = entry ? entry->GetComponent<FriendEntryScript>() : nullptr;
        if (!script || invited_.count(script->accountId) || !entry->activeSelf()) continue;
        if (!script->statusIndicatorText || script->statusIndicatorText->text != "Online") continue;
        // Noted before the tap, so a friend whose button is missing is not tried again on each
        // frame.
        invited_.insert(script->accountId);
        print("invited", {{"friend", script->accountId}, {"code", code_}});
        tap(world, entry->findDescendant("InviteFriendButton"));
        stepSince_ = now;
        return -1;
      }
      // Once closed, the branch above opens the menu again after half a second, so the search goes
      // on until enough friends are invited.
      if (inStep > 3.0) {  // nobody online yet: close and look again
        tap(world, "CloseFriendsButton");
        stepSince_ = now;
      }
      return -1;
    }
    case Step::HostWaitPlayers:
      if (online && online->roomPlayerCount() >= options_.privatePlayers) {
        print("start", {{"code", code_}, {"players", std::to_string(online->roomPlayerCount())}});
        tap(world, "StartButtonPrivate");
        next(Step::Done);
      }
      return -1;
    case Step::CodeOpen:
      if (!shown(world, "GameConfigurationScreen")) return -1;
      if (!shown(world, "EnterPrivateCodeDialog")) {
        tap(world, "PrivateRoomJoin");
        return -1;
      }
      if (inStep < 0.2) return -1;
      // Written on each frame from 0.2 to 0.4 seconds, with the same digits each time, and only
      // then is the join button tapped.
      type(world, "CodeInputField", options_.privateRoom);
      if (inStep < 0.4) return -1;  // the dialog sees the eighth digit and enables JOIN
      tap(world, "JoinByCodeButton");
      next(Step::CodeWait);
      return -1;
    case Step::CodeWait:
      // An unknown code still ends the run with exit code 0; the event line is what tells the
      // outcome, along with the coins and room state left behind.
      if (shown(world, "RoomNotFoundDialog")) {
        auto rooms = services(world).rooms;
        print("codeNotFound", {{"code", options_.privateRoom},
                               {"coins", std::to_string(gm.myPlayerData.GetCoins())},
                               {"payoutCoins", std::to_string(gm.payoutCoins)},
                               {"joinedByID", gm.JoinedByID ? "true" : "false"},
                               {"inRoom", rooms && rooms->inRoom() ? "true" : "false"}});
        return 0;
      }
      if (shown(world, "MatchPlayersCanvas")) next(Step::Done);
      return -1;
    case Step::WaitInvitation: {
      if (!shown(world, "InvitationWindow")) return -1;
      if (!invitationPrinted_) {
        invitationPrinted_ = true;
        print("invitation", {{"text", textOf(world, "InvitationWindow", "Text")}, {"stake", textOf(world, "PayoutCoinsText")}});
        stepSince_ = now;
      }
      if (inStep < 0.3) return -1;
      tap(world, "AcceptButton");
      next(Step::Done);
      return -1;
    }
    case Step::Stay:
      // Runs before the time check, so a status change seen on the last frame is printed ahead of
      // "stayEnd".
      presence(world);
      if (std::chrono::steady_clock::now() >= stayUntil_) {
        const Picture& picture = gm.facebookAvatar;
        print("stayEnd", {{"name", gm.nameMy}, {"avatar", gm.myPlayerData.GetAvatarIndex()},
                          {"socialPicture", picture.pixels ? std::to_string(picture.width) + "x" + std::to_string(picture.height) : ""},
                          {"coins", std::to_string(gm.myPlayerData.GetCoins())}});
        return 0;
      }
      return -1;
    case Step::Done: return -1;
  }
  return -1;
}

// Needs several frames: the first taps open the dialog, and a later one fills it in and confirms.
// It returns true whenever a social user is set, whether or not a tap landed.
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

// Reports only whether a token and a picture are still held, never the token itself.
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
    // A friend seen for the first time starts with an empty status, so the first real one is
    // printed. Online, Online, Offline gives two lines.
    auto& seen = statusSeen_[script->accountId];
    if (seen == status) continue;
    seen = status;
    const Text* name = entry->findDescendant("FriendName") ? entry->findDescendant("FriendName")->GetComponent<Text>() : nullptr;
    print("presence", {{"friend", script->accountId}, {"name", name ? name->text : ""}, {"status", status},
                       {"wallMs", std::to_string(wallMs())}});
  }
}

void BotSocial::matchFrame(World& world, GameGUIController& match) {
  // Stands before the readiness check below, so a request is accepted even while the match is
  // still being set up.
  if (options_.acceptFriends && shown(world, "InvitationDialog")) {
    print("friendRequest", {{"text", textOf(world, "InvitationDialog", "Text")}});
    tap(world, "AcceptFriendButton");
  }
  if (!match.setupDone() || !match.AllPlayersReady) return;
  if (options_.befriendMenu) befriendThroughMenu(world);
  if (!options_.befriend) return;
  for (const auto& seat : match.playerObjects) {
    if (!seat || seat->isBot || seat->id == match.myId || askedInMatch_.count(seat->id)) continue;
    // Noted before the click, so a player who cannot be asked gives one line with "sent" false
    // instead of one on each frame.
    askedInMatch_.insert(seat->id);
    {
      WorldScope scope(world);
      match.ButtonClick(seat->id);
    }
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
      // Moves on only when the tap succeeded; until the button exists, the next frame tries again.
      if (tap(world, "MatchMenuButton")) {
        menuStep_ = MenuStep::Checking;
        menuOpenedAt_ = std::chrono::steady_clock::now();
      }
      return;
    case MenuStep::Checking: {
      if (std::chrono::steady_clock::now() - menuOpenedAt_ < kCheckWait) return;
      const std::string other = firstOtherRoomPlayer(world);
      const bool asked = shown(world, "MenuAddFriendButton") && tap(world, "MenuAddFriendButton");
      // With nothing to press, the same button closes the menu again, so it does not stay open
      // over the match.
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
