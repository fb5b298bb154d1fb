// quorvana: the game. Subcommands live in their own files (Commands.h); with none, the window
// opens on a match against computer players, or (without a display, or with --headless) a
// match of four computer players prints its moves.
#include <CLI/CLI.hpp>

#include <string_view>

#include "app/Commands.h"
#include "app/bot/BotCommand.h"

int main(int argc, char** argv) {
  // `quorvana bot` parses its own arguments, so that every bad one exits with code 2.
  if (argc > 1 && std::string_view(argv[1]) == "bot") return quorvana::runBotCommand(argc - 1, argv + 1);
  CLI::App app{"Quorvana, a board game for two or four players"};
  int exitCode = 0;
  quorvana::addSimCommand(app, exitCode);
  quorvana::addWatchOptions(app);
  quorvana::addWindowOptions(app);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) return quorvana::windowWanted() ? quorvana::runWindowMatch(quorvana::watchVariant()) : quorvana::runWatch();
  return exitCode;
}
