#pragma once
// The command line of `quorvana bot` (docs/bot.md).
#include <optional>
#include <string>
#include <vector>

#include "state/Enums.h"

namespace quorvana::bot {

struct BotOptions {
  std::string server = "http://127.0.0.1:8470";
  std::vector<std::string> rooms;  // room servers of one lobby, first first; empty: the server's
  std::string profile;  // empty: a fresh folder
  int games = 1;
  MyGameType type = MyGameType::TwoPlayer;
  MyGameMode variant = MyGameMode::Classic;
  int stake = 0;  // 0: the lowest of the stake table
  double timeScale = 1.0;
  double unreachableSeconds = 60.0;  // wall seconds without any answer from the server before giving up
  std::string email, password;  // both empty: guest login
  std::string caFile;           // empty: QUORVANA_CA_FILE, else the system's authorities
};

// Checks what the parser took in; the first fault as a sentence, or nullopt.
std::optional<std::string> checkOptions(BotOptions& options, const std::string& type, const std::string& variant);

}  // namespace quorvana::bot
