// `quorvana verify FILE`: checks a match record (docs/protocol.md, "Committed dice") offline:
// the revealed seed against the commitment published before the first roll, and every draw
// against the seed. Prints the verdict and what failed; exits 0 when verified, 1 when not,
// 2 when the file cannot be read.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <sstream>

#include "app/Commands.h"
#include "fairdice/MatchRecord.h"

namespace quorvana {

void addVerifyCommand(CLI::App& app, int& exitCode) {
  auto file = std::make_shared<std::string>();
  CLI::App* verify = app.add_subcommand("verify", "Check the dice of a match record against its revealed seed");
  verify->add_option("FILE", *file, "The match record (JSON)")->required();
  verify->callback([file, &exitCode] {
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
      std::cerr << "quorvana verify: cannot read " << *file << "\n";
      exitCode = 2;
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    const auto record = fairdice::readRecord(text.str(), why);
    if (!record) {
      std::cerr << "quorvana verify: " << *file << ": " << why << "\n";
      exitCode = 2;
      return;
    }
    const fairdice::Verdict verdict = fairdice::verify(*record);
    std::cout << fairdice::verdictText(verdict) << "\n";
    if (!verdict.verified()) std::cout << verdict.detail << "\n";
    else std::cout << record->draws.size() << " draws of match " << record->matchId << " in room " << record->room << "\n";
    exitCode = verdict.verified() ? 0 : 1;
  });
}

}  // namespace quorvana
