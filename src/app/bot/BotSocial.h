#pragma once
// What the bot does with friends, as a player does it through the screens: a private room of
// its own (its code printed, friends invited from the friends menu, started once enough
// players are in) or joined by code; invitations waited for and accepted; friend requests
// asked and accepted in a match; the profile's name and avatar and the settings switches;
// a stay in the menu with the friends menu open, printing its friends' presence. Each such
// step prints a JSON line with an "event" field.
#include <chrono>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "app/bot/BotOptions.h"

namespace quorvana {
class World;
class GameGUIController;
}

namespace quorvana::bot {

class BotSocial {
 public:
  BotSocial(const BotOptions& options, std::ostream& out) : options_(options), out_(out) {}

  // True when any social step is asked for: the menu is then this class's.
  bool active() const;
  // One frame in the menu, once the record has loaded: the current step of kSteps runs.
  // Returns an exit code when the bot is done (a stay that ran out, a code that found no
  // room), -2 when no menu step was asked for, else -1.
  int menuFrame(World& world);
  // The menu scene was loaded anew (after a match): the menu steps run again.
  void newMenu();
  // One frame of a match.
  void matchFrame(World& world, GameGUIController& match);
  // Prints one event line.
  void print(const std::string& event, const std::map<std::string, std::string>& fields);

  // One frame on the login screen; true when the social login took it.
  bool loginFrame(World& world);
  // Back on the login screen after switching user: prints what the device kept; an exit code.
  int afterSwitch(World& world);
  bool switched() const { return switched_; }

 private:
  enum class Step { Profile, Settings, Link, LinkWait, Choose, HostConfigure, HostWaitCode, HostInvite, HostWaitPlayers, CodeOpen, CodeWait, WaitInvitation, Stay, Done };
  // One menu step's work in one frame: an exit code when the bot is done, else -1 (-2: no
  // menu step was asked for).
  struct MenuFrame;
  using StepRun = int (BotSocial::*)(MenuFrame&);
  struct StepRow {
    Step step;
    StepRun run;
  };
  static const StepRow kSteps[];
  // Moves on to `step`; its time starts now.
  void next(const MenuFrame& frame, Step step);
  int profileStep(MenuFrame& f);
  int settingsStep(MenuFrame& f);
  int linkStep(MenuFrame& f);
  int linkWaitStep(MenuFrame& f);
  int chooseStep(MenuFrame& f);
  int hostConfigureStep(MenuFrame& f);
  int hostWaitCodeStep(MenuFrame& f);
  int hostInviteStep(MenuFrame& f);
  int hostWaitPlayersStep(MenuFrame& f);
  int codeOpenStep(MenuFrame& f);
  int codeWaitStep(MenuFrame& f);
  int waitInvitationStep(MenuFrame& f);
  int stayStep(MenuFrame& f);
  int doneStep(MenuFrame& f);
  void presence(World& world);
  // Asks for friendship through the match's small menu, once a match.
  void befriendThroughMenu(World& world);
  enum class MenuStep { Closed, Checking, Done };

  const BotOptions& options_;
  std::ostream& out_;
  Step step_ = Step::Profile;
  double stepSince_ = -1.0;
  std::chrono::steady_clock::time_point stayUntil_;
  std::string code_;
  std::set<std::string> invited_;
  std::map<std::string, std::string> statusSeen_;
  std::set<std::string> askedInMatch_;
  MenuStep menuStep_ = MenuStep::Closed;
  std::chrono::steady_clock::time_point menuOpenedAt_;
  bool settingsApplied_ = false, profileApplied_ = false;
  bool invitationPrinted_ = false;
  bool switched_ = false;
  int coinsBeforeLink_ = 0;
};

}  // namespace quorvana::bot
