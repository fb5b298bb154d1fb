#pragma once
// The game's calls of the match records (docs/protocol.md, "Match records") through the
// device's backend client: the player's history with his lifetime face counts, one record of
// his, a record by its share code, and a share code for one of his. Each answers once, on the
// main thread, with what it read or the message to show.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "replay/MatchReplay.h"

namespace quorvana {

class World;

struct HistoryPlayer {
  std::string name;  // the account id (a computer seat's name)
  std::string displayName;
  bool computer = false;
  int place = 0;
};

struct HistoryEntry {
  std::int64_t id = 0;
  std::int64_t endedAt = 0;  // unix seconds
  std::string variant;
  std::int64_t stake = 0;
  int place = 0;  // the player's; 0: none
  std::int64_t prize = 0;
  std::vector<HistoryPlayer> players;
};

struct MatchHistory {
  std::vector<HistoryEntry> matches;  // newest first
  std::array<std::int64_t, 6> faces{};  // lifetime counts of the faces 1-6
};

using RecordDone = std::function<void(std::optional<replay::MatchReplay> record, std::string error)>;

void fetchMatchHistory(World& world, std::function<void(std::optional<MatchHistory>, std::string error)> done);
void fetchOwnRecord(World& world, std::int64_t id, RecordDone done);
void fetchSharedRecord(World& world, const std::string& code, RecordDone done);
void fetchShareCode(World& world, std::int64_t id, std::function<void(std::string code, std::string error)> done);

// The history list of a reply body (JSON text); nullopt when it is not one.
std::optional<MatchHistory> readMatchHistory(const std::string& body);

}  // namespace quorvana
