#pragma once
// The match records' tables in the backend's PostgreSQL database, for several servers at once.
// Records are bytea, sent and read as its hex text.
#include "server/records/RecordStore.h"
#include "server/store/PgPool.h"

namespace quorvana::server::records {

class PgRecordStore final : public RecordStore {
 public:
  static std::unique_ptr<RecordStore> open(const std::string& dbUrl, int poolSize, std::string& error);

  std::int64_t save(const replay::MatchReplay& record, const std::string& compact, std::int64_t endedAt) override;
  std::vector<StoredMatch> matchesOf(const std::string& account, std::size_t limit) override;
  std::optional<StoredMatch> match(std::int64_t id) override;
  std::optional<std::string> compactRecord(std::int64_t id) override;
  std::string setShareCode(std::int64_t id, const std::string& code) override;
  std::optional<std::int64_t> matchOfShareCode(const std::string& code) override;
  FaceCounts faceCounts(const std::string& account) override;

 private:
  PgRecordStore() = default;
  static std::vector<StoredSeat> seatsOf(pg::Connection& connection, std::int64_t id);

  std::unique_ptr<pg::Pool> pool_;
};

}  // namespace quorvana::server::records
