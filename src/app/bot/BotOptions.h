#pragma once
// The command line of `quorvana bot` (docs/bot.md).
#include <optional>
#include <string>
#include <vector>

#include "state/Enums.h"

namespace quorvana::bot {

struct BotOptions {
  std::string server = "http://127.0.0.1:8470";
  std::vector<std::string> rooms;  // room servers of one lobby, first first; empty: the server's
  std::string profile;  // empty: a fresh folder
  int games = 1;
  MyGameType type = MyGameType::TwoPlayer;
  MyGameMode variant = MyGameMode::Classic;
  int stake = 0;  // 0: the lowest of the stake table
  double timeScale = 1.0;
  double unreachableSeconds = 60.0;  // wall seconds without any answer from the server before giving up
  std::string email, password;  // both empty: guest login
  std::string caFile;           // empty: QUORVANA_CA_FILE, else the system's authorities

  // Friends and private rooms (docs/bot.md, "Friends").
  std::string privateRoom;      // "host": a private room of its own; 8 digits: join that room by its code
  int privatePlayers = 2;       // the host starts once its room holds this many players
  bool inviteFriends = false;   // the host invites its online friends into its room
  bool acceptInvitations = false;  // waits in the menu for an invitation and accepts it
  bool befriend = false;        // asks its human opponents for friendship in a match
  bool befriendMenu = false;    // asks the room's other player through the match's small menu
  bool acceptFriends = false;   // accepts friend requests in a match
  double staySeconds = 0;       // > 0: plays no match, stays in the menu with the friends menu open
  std::string name;             // the profile's new name, set in the profile editor
  int avatar = -1;              // the profile's new avatar (index of the game's pictures)
  std::vector<std::string> switchOff;  // settings switches to turn off (Sounds, Vibrations, ...)
  std::string socialUser;       // logs in with this social test user instead of as a guest
  std::string linkSocial;       // in the menu, links the account to this social test user
  bool switchUser = false;      // plays no match: switches user in the menu and ends on the login screen
  int driftAtTurn = 0;          // > 0: a test of the resync: at its own n-th turn its board's copy goes wrong
};

// Checks what the parser took in; the first fault as a sentence, or nullopt.
std::optional<std::string> checkOptions(BotOptions& options, const std::string& type, const std::string& variant);

}  // namespace quorvana::bot
