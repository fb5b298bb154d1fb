/*
 * Plays one match of four computer players and prints it as the simulator's lines, with the
 * variant and seed taken from the command line.
 */
#include <CLI/CLI.hpp>

#include <iostream>

#include "app/Commands.h"
#include "app/sim/SimRunner.h"
#include "app/sim/SimScenario.h"

namespace quorvana {
namespace {

struct WatchArgs {
  std::string variant = "Classic";
  std::uint64_t seed = 1;
};

// One static instance links the two entry points: addWatchOptions binds its fields, and parsing
// must be over before runWatch reads them.
WatchArgs& watchArgs() {
  static WatchArgs args;
  return args;
}

}  // namespace

void addWatchOptions(CLI::App& app) {
  app.add_option("--variant", watchArgs().variant, "Rule variant of the computer match: Classic, Master, Quick or Arrow")
      ->check(CLI::IsMember({"Classic", "Master", "Quick", "Arrow"}));
  app.add_option("--seed", watchArgs().seed, "Seed of the computer players' dice and delays");
}

int runWatch() {
  sim::Scenario scenario;
  scenario.variant = *gameModeFromString(watchArgs().variant);
  scenario.bots = {true, true, true, true};
  scenario.seed = watchArgs().seed;
  // The simulator's lines, until the match ends (ten virtual hours at most).
  return sim::runScenario(scenario, std::cout, 36000.0);
}

}  // namespace quorvana
