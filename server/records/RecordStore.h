#pragma once
// Where finished matches' records are kept: the record itself in its compact form
// (src/replay/ReplayCodec.h), a row per seat (who, a computer or not, place, prize) so a
// player's matches are found by his account, the share code a player made for a record, and
// each account's lifetime count of every dice face. Its own tables in the backend's database
// (SQLite file or PostgreSQL), reached through connections of its own, migrated as the
// component "records".
//
// Contract: every call is thread-safe and atomic; a database failure throws StoreError;
// outside text is only ever bound as a parameter.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "replay/MatchReplay.h"

namespace quorvana::server::records {

// One seat of a stored match; `account` is "" for a computer seat.
struct StoredSeat {
  std::string account;
  std::string name;  // the account, or the computer seat's name
  bool computer = false;
  int place = 0;
  std::int64_t prize = 0;
};

// A stored match as a list shows it.
struct StoredMatch {
  std::int64_t id = 0;
  std::int64_t endedAt = 0;  // unix seconds
  std::string variant;
  std::int64_t stake = 0;
  std::vector<StoredSeat> seats;  // in turn order
};

// The faces 1-6 an account rolled, over all its recorded matches.
using FaceCounts = std::array<std::int64_t, 6>;

class RecordStore {
 public:
  // "sqlite:" (quorvana.db in `dataDir`), "sqlite:PATH" or "postgresql://..."; creates or
  // migrates the tables. nullptr and a reason (never the password) on failure.
  static std::unique_ptr<RecordStore> open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                           std::string& error, int poolSize = 2);
  virtual ~RecordStore() = default;

  // Stores a finished match: its compact record, its seats, and adds each human seat's rolls
  // to his face counts, in one step. The new record's id.
  virtual std::int64_t save(const replay::MatchReplay& record, const std::string& compact, std::int64_t endedAt) = 0;
  // The account's last `limit` matches, newest first.
  virtual std::vector<StoredMatch> matchesOf(const std::string& account, std::size_t limit) = 0;
  // The match `id` with its seats; nullopt when there is none.
  virtual std::optional<StoredMatch> match(std::int64_t id) = 0;
  // The compact record of match `id`.
  virtual std::optional<std::string> compactRecord(std::int64_t id) = 0;
  // Gives the match `code` unless it has one already; answers the match's code either way.
  virtual std::string setShareCode(std::int64_t id, const std::string& code) = 0;
  // The match a share code opens.
  virtual std::optional<std::int64_t> matchOfShareCode(const std::string& code) = 0;
  virtual FaceCounts faceCounts(const std::string& account) = 0;

 protected:
  RecordStore() = default;
};

// The seats of a record as stored: accounts for humans, "" for computers.
std::vector<StoredSeat> storedSeats(const replay::MatchReplay& record);
// Each human seat's count of every face it rolled in the match (bonus rolls are not dice faces).
std::vector<std::pair<std::string, FaceCounts>> rolledFaces(const replay::MatchReplay& record);

}  // namespace quorvana::server::records
