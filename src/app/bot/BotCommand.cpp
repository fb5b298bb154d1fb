/*
 * Turns the arguments of the bot command into one BotOptions and hands it to runBot, whose result
 * becomes the exit code. Parsing binds most options straight to the struct's fields, while type
 * and variant stay words until checkOptions translates them. The order matters: parse, check and
 * complete, install the CA file, then run. A failure in one of the first three steps prints a line
 * to stderr and returns 2 before runBot is reached.
 */
#include "app/bot/BotCommand.h"

#include <CLI/CLI.hpp>

#include <QuorvanaVersion.h>

#include <iostream>

#include "app/bot/BotClient.h"
#include "app/bot/BotOptions.h"
#include "platform/net/TrustedCa.h"

namespace quorvana {

int runBotCommand(int argc, char** argv) {
  CLI::App app{"A headless client that logs in, matchmakes and plays as a human would", "quorvana bot"};
  app.set_version_flag("--version", "quorvana bot " QUORVANA_VERSION_LINE);
  bot::BotOptions options;
  // These two stay text because checkOptions maps the words to the enum fields. The initial values
  // are what an absent option leaves behind, so they have to be words it accepts.
  std::string type = "two";
  std::string variant = "Classic";
  app.add_option("--server", options.server, "Address of quorvana-server (default http://127.0.0.1:8470)");
  // The delimiter turns `--rooms a,b` into two entries of the vector; without it checkOptions
  // would get the single address "a,b".
  app.add_option("--rooms", options.rooms,
                 "Room servers sharing one lobby, comma-separated, tried in turn after one fails (default: --server)")
      ->delimiter(',');
  app.add_option("--profile", options.profile, "This device's folder of preferences and credentials (default: a fresh one)");
  app.add_option("--games", options.games, "Matches to play (default 1)");
  app.add_option("--type", type, "two or four players (default two)");
  app.add_option("--variant", variant, "Classic, Master, Quick or Arrow (default Classic)");
  app.add_option("--stake", options.stake, "Coins at stake, one of the stake table (default the lowest)");
  app.add_option("--time-scale", options.timeScale, "How many times faster than the wall clock the game runs (default 1)");
  app.add_option("--give-up-after", options.unreachableSeconds,
                 "Wall seconds the server may stay unreachable before the bot exits with 3 (default 60)");
  app.add_option("--email", options.email, "Log in with this e-mail account instead of as a guest");
  app.add_option("--password", options.password, "The e-mail account's password");
  app.add_option("--ca-file", options.caFile,
                 "PEM file of the authority that signed an https server's certificate (default: $QUORVANA_CA_FILE, "
                 "else the system's)");
  app.add_option("--private", options.privateRoom, "host: a private room of its own; an 8-digit code: join that room");
  app.add_option("--private-players", options.privatePlayers, "The host starts once its room holds this many players (default 2)");
  app.add_flag("--invite-friends", options.inviteFriends, "The host invites its online friends from the friends menu");
  app.add_flag("--accept-invitations", options.acceptInvitations, "Wait in the menu for an invitation and accept it");
  app.add_flag("--befriend", options.befriend, "Ask the human opponents of a match for friendship");
  app.add_flag("--befriend-menu", options.befriendMenu, "Ask the room's other player for friendship through the match's menu");
  app.add_flag("--accept-friends", options.acceptFriends, "Accept friend requests in a match");
  app.add_option("--drift-at-turn", options.driftAtTurn,
                 "A test of a refereed match's resync: at its own N-th turn the device's copy of the board goes wrong");
  app.add_option("--stay", options.staySeconds, "Play no match: stay this many seconds in the menu with the friends menu open");
  app.add_option("--name", options.name, "Set this name in the profile editor first");
  app.add_option("--avatar", options.avatar, "Choose this avatar (0, 1, ...) in the profile editor first");
  app.add_option("--switch-off", options.switchOff, "Turn these settings switches off first");
  app.add_option("--social-user", options.socialUser, "Log in with this social-network test user (100001, ...)");
  app.add_option("--link-social", options.linkSocial, "In the menu, link the account to this social-network test user");
  app.add_flag("--switch-user", options.switchUser, "Play no match: switch user in the menu and end on the login screen");
  // The parser reports --help and --version by throwing as well, and both types derive from
  // ParseError. Their handlers therefore stand before the general one; behind it, a request for
  // help would end as a bad argument with code 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    std::cerr << "quorvana bot: " << error.what() << "\n";
    return 2;
  }
  // This call also writes into options (type, variant and a stake of 0), so runBot depends on it
  // even when the arguments are known to be good.
  if (auto fault = bot::checkOptions(options, type, variant)) {
    std::cerr << "quorvana bot: " << *fault << "\n";
    return 2;
  }
  // Without the option the trusted authorities stay as they are. The file is installed before
  // runBot so that it is in place when the bot connects.
  if (!options.caFile.empty()) {
    std::string error;
    if (!setTrustedCaFile(options.caFile, error)) {
      std::cerr << "quorvana bot: --ca-file: " << error << "\n";
      return 2;
    }
  }
  return bot::runBot(options, std::cout, std::cerr);
}

}  // namespace quorvana
