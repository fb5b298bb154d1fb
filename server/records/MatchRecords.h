#pragma once
// The records of refereed matches as the backend serves them: the referee's finished match is
// kept (compact form, seats, face counts); a player lists his last 50 matches and opens the
// record of one he played in; he may make a share code for it, which opens it for anyone who
// has the code. A share code is 12 letters and digits drawn from the system's CSPRNG (60
// bits): a guessed one opens nothing. Thread-safe, blocking (database): off the I/O threads.
#include <memory>
#include <optional>
#include <string>

#include "replay/MatchReplay.h"
#include "server/records/RecordStore.h"

namespace quorvana::server::records {

inline constexpr std::size_t kListedMatches = 50;
inline constexpr std::size_t kShareCodeLength = 12;

struct OpenedRecord {
  enum class Outcome { Found, Unknown, NotYours, Damaged } outcome = Outcome::Unknown;
  std::int64_t id = 0;
  std::optional<replay::MatchReplay> record;
  std::string why;  // Damaged: what is wrong with the stored bytes
};

class MatchRecords {
 public:
  explicit MatchRecords(std::unique_ptr<RecordStore> store) : store_(std::move(store)) {}

  // Stores a finished match; its id.
  std::int64_t keep(const replay::MatchReplay& record, std::int64_t endedAt);
  std::vector<StoredMatch> recent(const std::string& account) { return store_->matchesOf(account, kListedMatches); }
  // The record of match `id` for `account`, who must have played in it.
  OpenedRecord openOwn(const std::string& account, std::int64_t id);
  // The record a share code opens, for anyone.
  OpenedRecord openShared(const std::string& code);
  // The share code of match `id` (made on the first call); Unknown or NotYours as openOwn.
  OpenedRecord::Outcome share(const std::string& account, std::int64_t id, std::string& code);
  FaceCounts faces(const std::string& account) { return store_->faceCounts(account); }

  static std::string newShareCode();
  // 12 characters of the code alphabet: anything else is no code (and is never looked up).
  static bool wellFormedShareCode(const std::string& code);

 private:
  OpenedRecord read(std::int64_t id);

  std::unique_ptr<RecordStore> store_;
};

}  // namespace quorvana::server::records
