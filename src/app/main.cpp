// quorvana: the game. Subcommands live in their own files (Commands.h); with none, the window
// opens on the login screen, with quorvana-server's services in this process unless --server
// names a running one. --headless prints a match of four computer players instead.
#include <CLI/CLI.hpp>

#include <QuorvanaVersion.h>

#include <iostream>
#include <string_view>

#include "app/Commands.h"
#include "app/bot/BotCommand.h"

int main(int argc, char** argv) {
  // `quorvana bot` parses its own arguments, so that every bad one exits with code 2.
  if (argc > 1 && std::string_view(argv[1]) == "bot") return quorvana::runBotCommand(argc - 1, argv + 1);
  CLI::App app{"Quorvana, a board game for two or four players", "quorvana"};
  app.set_version_flag("--version", "quorvana " QUORVANA_VERSION_LINE);
  app.require_subcommand(0, 1);
  int exitCode = 0;
  quorvana::addSimCommand(app, exitCode);
  quorvana::addVerifyCommand(app, exitCode);
  quorvana::addReplayCommand(app, exitCode);
  // Listed for --help only: main hands `bot` over before parsing.
  app.add_subcommand("bot", "A headless client that logs in, matchmakes and plays (see quorvana bot --help)");
  quorvana::addWatchOptions(app);
  quorvana::addWindowOptions(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    std::cerr << "quorvana: " << error.what() << "\n";
    return 2;
  }
  if (app.get_subcommands().empty()) return quorvana::runGame();
  return exitCode;
}
