/*
 * Chooses the database backend by the url's prefix and reduces a replay to the rows stored beside
 * it: one per seat, plus dice face counts for the humans.
 */
#include "server/records/RecordStore.h"

#include "server/records/PgRecordStore.h"
#include "server/records/SqliteRecordStore.h"
#include "server/store/Store.h"

namespace quorvana::server::records {

std::unique_ptr<RecordStore> RecordStore::open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                               std::string& error, int poolSize) {
  if (isPostgresUrl(dbUrl)) return PgRecordStore::open(dbUrl, poolSize, error);
  if (dbUrl.starts_with("sqlite:")) return SqliteRecordStore::open(dbUrl, dataDir, error);
  error = "match records need an sqlite: or postgresql:// database";
  return nullptr;
}

std::vector<StoredSeat> storedSeats(const replay::MatchReplay& record) {
  std::vector<StoredSeat> seats;
  for (const auto& seat : record.seats)
    seats.push_back({seat.computer ? std::string() : seat.name, seat.name, seat.computer, seat.place, seat.prize});
  return seats;
}

// Counts are gathered by seat, so a step naming a seat outside the record or a value outside 1-6
// is dropped. A Roll of 6 by seat 1 raises counts[1][5]. A human who rolled nothing still gets an
// entry, with six zeros.
std::vector<std::pair<std::string, FaceCounts>> rolledFaces(const replay::MatchReplay& record) {
  std::vector<FaceCounts> counts(record.seats.size(), FaceCounts{});
  for (const auto& step : record.steps)
    if (step.kind == replay::StepKind::Roll && step.seat < counts.size() && step.value >= 1 && step.value <= 6)
      ++counts[step.seat][static_cast<std::size_t>(step.value - 1)];
  std::vector<std::pair<std::string, FaceCounts>> out;
  for (std::size_t s = 0; s < record.seats.size(); ++s)
    if (!record.seats[s].computer) out.emplace_back(record.seats[s].name, counts[s]);
  return out;
}

}  // namespace quorvana::server::records
