#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Commands.h"
#include "app/sim/SimRunner.h"
#include "app/sim/SimScenario.h"

namespace quorvana {
namespace {

struct SimArgs {
  std::string file;
};

int runSim(const SimArgs& args) {
  std::string text;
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
  auto args = std::make_shared<SimArgs>();
  CLI::App* sim = app.add_subcommand("sim", "Run a rules scenario (JSON on stdin or in FILE) and print what happens as JSON lines");
  sim->add_option("file", args->file, "Scenario file (default: stdin)");
  sim->callback([args, &exitCode] { exitCode = runSim(*args); });
}

}  // namespace quorvana
