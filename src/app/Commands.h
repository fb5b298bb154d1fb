#pragma once
// The subcommands of quorvana, each in its own file; main only wires them.
#include <string>

namespace CLI {
class App;
}

namespace quorvana {

// `quorvana sim [FILE]`: the rules simulator (docs/sim.md).
void addSimCommand(CLI::App& app, int& exitCode);
// No subcommand: a headless match of four computer players, printing its moves as lines.
void addWatchOptions(CLI::App& app);
int runWatch();
const std::string& watchVariant();
// With a display and no subcommand: the window, the local player against computer players.
void addWindowOptions(CLI::App& app);
bool windowWanted();
int runWindowMatch(const std::string& variant);

}  // namespace quorvana
