#pragma once
// The match records' tables in the backend's SQLite file, through one connection of their
// own (serialised inside the process; other processes wait on SQLite's lock).
#include <mutex>

#include "server/records/RecordStore.h"

struct sqlite3;

namespace quorvana::server::records {

class SqliteRecordStore final : public RecordStore {
 public:
  static std::unique_ptr<RecordStore> open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                           std::string& error);
  ~SqliteRecordStore() override;

  std::int64_t save(const replay::MatchReplay& record, const std::string& compact, std::int64_t endedAt) override;
  std::vector<StoredMatch> matchesOf(const std::string& account, std::size_t limit) override;
  std::optional<StoredMatch> match(std::int64_t id) override;
  std::optional<std::string> compactRecord(std::int64_t id) override;
  std::string setShareCode(std::int64_t id, const std::string& code) override;
  std::optional<std::int64_t> matchOfShareCode(const std::string& code) override;
  FaceCounts faceCounts(const std::string& account) override;

 private:
  explicit SqliteRecordStore(sqlite3* db) : db_(db) {}
  std::vector<StoredSeat> seatsOf(std::int64_t id);

  std::mutex mutex_;
  sqlite3* db_;
};

}  // namespace quorvana::server::records
