// quorvana: the game. Subcommands live in their own files (Commands.h); with none, a headless
// match of four computer players prints its moves, until the window exists.
#include <CLI/CLI.hpp>

#include "app/Commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Quorvana, a board game for two or four players"};
  int exitCode = 0;
  quorvana::addSimCommand(app, exitCode);
  quorvana::addWatchOptions(app);
  CLI11_PARSE(app, argc, argv);
  if (app.get_subcommands().empty()) return quorvana::runWatch();
  return exitCode;
}
