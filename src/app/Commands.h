#pragma once
// The subcommands of quorvana, each in its own file; main only wires them.
#include <string>

namespace CLI {
class App;
}

namespace quorvana {

// `quorvana sim [FILE]`: the rules simulator (docs/sim.md).
void addSimCommand(CLI::App& app, int& exitCode);
// `quorvana verify FILE`: the check of a match record's dice (docs/protocol.md).
void addVerifyCommand(CLI::App& app, int& exitCode);
// `quorvana replay SOURCE`: the replay viewer (docs/window.md).
void addReplayCommand(CLI::App& app, int& exitCode);
// `quorvana --headless`: a match of four computer players, printing its moves as lines.
void addWatchOptions(CLI::App& app);
int runWatch();
// No subcommand: the game in its window (or --headless: runWatch).
void addWindowOptions(CLI::App& app);
int runGame();

}  // namespace quorvana
