/*
 * Registers the `sim` subcommand, which either plays a batch of seeded matches or runs one JSON
 * scenario. The parser fills a shared set of arguments, then the callback runs the command and
 * leaves its result in the caller's exit code. A positive batch count takes precedence over a
 * scenario file, and error lines go to standard output like the results.
 */
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Commands.h"
#include "app/sim/SimBatch.h"
#include "app/sim/SimRunner.h"
#include "app/sim/SimScenario.h"

namespace quorvana {
namespace {

struct SimArgs {
  std::string file;
  // 0 selects the scenario path; the parser accepts only 1 to 1000000, so 0 can only mean that the
  // option was not given.
  int batch = 0;
  std::string variant;
  std::uint64_t seed = 1;
  bool histogram = false;
  bool core = false;
};

int runSim(const SimArgs& args) {
  if (args.batch > 0) {
    sim::BatchOptions options;
    options.matches = args.batch;
    // Without --variant the field keeps the default of BatchOptions; a given name has already
    // passed the parser's list of four.
    if (!args.variant.empty()) options.variant = gameModeFromString(args.variant);
    options.seed = args.seed;
    options.histogram = args.histogram;
    options.core = args.core;
    const int code = sim::runBatch(options, std::cout);
    std::cout.flush();
    return code;
  }
  std::string text;
  // Standard input is read to its end before parsing starts, so a scenario typed by hand needs an
  // end-of-file.
  if (args.file.empty() || args.file == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    text = all.str();
  } else {
    std::ifstream in(args.file, std::ios::binary);
    if (!in) {
      std::cout << "scenario: cannot read " << args.file << "\n";
      return sim::kExitMalformed;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  const auto parsed = sim::parseScenario(text);
  if (!parsed.scenario) {
    std::cout << parsed.error << "\n";
    return sim::kExitMalformed;
  }
  const int code = sim::runScenario(*parsed.scenario, std::cout);
  std::cout.flush();
  return code;
}

}  // namespace

void addSimCommand(CLI::App& app, int& exitCode) {
  // The options write into this struct during parsing, after this function has returned; the
  // callback's copy of the pointer keeps it alive until then.
  auto args = std::make_shared<SimArgs>();
  CLI::App* sim = app.add_subcommand("sim", "Run a rules scenario (JSON on stdin or in FILE) and print what happens as JSON lines");
  sim->add_option("file", args->file, "Scenario file (default: stdin)");
  sim->add_option("--batch", args->batch, "Play N seeded four-computer matches per variant and print the measured rate")
      ->check(CLI::Range(1, 1000000));
  sim->add_option("--variant", args->variant, "With --batch: only this variant (Classic, Master, Quick or Arrow)")
      ->check(CLI::IsMember({"Classic", "Master", "Quick", "Arrow"}));
  sim->add_option("--seed", args->seed, "With --batch: the first match's seed (match i plays seed + i)");
  sim->add_flag("--histogram", args->histogram, "With --batch: also the virtual match lengths in buckets of 250 s");
  sim->add_flag("--core", args->core, "With --batch: play the matches on the rules core alone (no engine, no clock)");
  sim->callback([args, &exitCode] { exitCode = runSim(*args); });
}

}  // namespace quorvana
