/*
 * Keeps match records, their seats and each account's dice counts in three tables. Opening builds
 * the pool and migrates the schema before a store is handed out, so the other methods can count on
 * both. Each operation leases one connection; saving writes all three tables in one transaction,
 * while the reads run as plain queries and fetch seats separately. Missing rows come back as
 * nullopt, an empty string or zero counts.
 */
#include "server/records/PgRecordStore.h"

#include "fairdice/HexBytes.h"
#include "server/store/PgSchema.h"

namespace quorvana::server::records {
namespace {

using pg::Isolation;
using pg::Transaction;

// share_code stays NULL until a match is shared; UNIQUE lets many NULLs stand but no code twice.
// The index on account and record_id serves the listing of an account's matches.
const char* const kSchemaV1 = R"sql(
CREATE TABLE match_records (
  id BIGSERIAL PRIMARY KEY,
  room TEXT NOT NULL,
  match_id TEXT NOT NULL,
  variant TEXT NOT NULL,
  stake BIGINT NOT NULL,
  ended_at BIGINT NOT NULL,
  record BYTEA NOT NULL,
  share_code TEXT UNIQUE
);
CREATE TABLE match_record_seats (
  record_id BIGINT NOT NULL REFERENCES match_records(id),
  seat INTEGER NOT NULL,
  account TEXT NOT NULL,
  name TEXT NOT NULL,
  computer BOOLEAN NOT NULL,
  place INTEGER NOT NULL,
  prize BIGINT NOT NULL,
  PRIMARY KEY (record_id, seat)
);
CREATE INDEX match_record_seats_account ON match_record_seats(account, record_id);
CREATE TABLE dice_faces (
  account TEXT NOT NULL,
  face INTEGER NOT NULL CHECK (face BETWEEN 1 AND 6),
  count BIGINT NOT NULL,
  PRIMARY KEY (account, face)
);
)sql";

// bytea's text form: "\x" and the bytes in hex.
std::string byteaText(const std::string& bytes) {
  // The doubled backslash is one character in the text: the bytes 01 25 are sent as \x0125.
  return "\\x" + fairdice::toHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}
std::string fromByteaText(const std::string& text) {
  // Text without the prefix, or with bad hex after it, gives an empty string, the same as an empty
  // record.
  if (text.size() < 2 || text[0] != '\\' || text[1] != 'x') return {};
  const auto bytes = fairdice::fromHex(std::string_view(text).substr(2));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

// On failure returns nullptr with `error` filled in; a pool size below 1 is raised to 1.
std::unique_ptr<RecordStore> PgRecordStore::open(const std::string& dbUrl, int poolSize, std::string& error) {
  std::unique_ptr<PgRecordStore> store(new PgRecordStore());
  store->pool_ = pg::Pool::open(dbUrl, poolSize < 1 ? 1 : poolSize, error);
  if (!store->pool_) return nullptr;
  try {
    // Leasing and migrating stand inside the try so that a StoreError becomes `error` and nullptr
    // here instead of reaching the caller.
    pg::Pool::Lease connection(*store->pool_);
    if (!pg::migrate(*connection, "records", {kSchemaV1}, error)) return nullptr;
  } catch (const StoreError& e) {
    error = e.what();
    return nullptr;
  }
  return store;
}

// Nothing here recognises a match saved before: a second call would add another record and count
// its dice again, so call it once a match.
std::int64_t PgRecordStore::save(const replay::MatchReplay& record, const std::string& compact, std::int64_t endedAt) {
  pg::Pool::Lease connection(*pool_);
  return pg::retrying([&] {
    // The whole body may run again, so the transaction starts inside it. The face counts are added
    // to, not set, and must commit or fail together with the record.
    Transaction transaction(*connection, Isolation::ReadCommitted);
    const auto inserted = connection->query(
        "INSERT INTO match_records (room, match_id, variant, stake, ended_at, record) VALUES ($1, $2, $3, $4, $5, $6) "
        "RETURNING id",
        {record.room, record.matchId, replay::variantName(record.variant), record.stake, endedAt, byteaText(compact)});
    // The database assigns the id, and the seat rows below refer to it, so the record has to be
    // inserted first.
    const std::int64_t id = inserted.integer(0, 0);
    const auto seats = storedSeats(record);
    for (std::size_t s = 0; s < seats.size(); ++s) {
      connection->query(
          "INSERT INTO match_record_seats (record_id, seat, account, name, computer, place, prize) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7)",
          {id, static_cast<std::int64_t>(s), seats[s].account, seats[s].name, seats[s].computer ? "true" : "false",
           seats[s].place, seats[s].prize});
    }
    for (const auto& [account, counts] : rolledFaces(record)) {
      // Index 0 holds the ones, so face + 1 is stored. A first row takes the count as it is; later
      // ones add to it, 10 stored and 3 new giving 13. The adding happens in the database, so
      // servers saving at once do not overwrite each other's counts.
      for (std::size_t face = 0; face < counts.size(); ++face) {
        connection->query(
            "INSERT INTO dice_faces (account, face, count) VALUES ($1, $2, $3) "
            "ON CONFLICT (account, face) DO UPDATE SET count = dice_faces.count + excluded.count",
            {account, static_cast<std::int64_t>(face + 1), counts[face]});
      }
    }
    transaction.commit();
    return id;
  });
}

// Works on the caller's connection, so an operation needs no second lease while it holds one; the
// pool may have just one. Ordering by seat restores the order in which save numbered them.
std::vector<StoredSeat> PgRecordStore::seatsOf(pg::Connection& connection, std::int64_t id) {
  const auto rows = connection.query(
      "SELECT account, name, computer, place, prize FROM match_record_seats WHERE record_id = $1 ORDER BY seat", {id});
  std::vector<StoredSeat> seats;
  // PostgreSQL's text form of a true boolean is "t", although save writes "true".
  for (int r = 0; r < rows.rows(); ++r)
    seats.push_back({rows.text(r, 0), rows.text(r, 1), rows.text(r, 2) == "t", static_cast<int>(rows.integer(r, 3)),
                     rows.integer(r, 4)});
  return seats;
}

// Newest first by id, that is by order of saving, not by ended_at. The seats take one more query a
// match: 50 matches make 51 queries.
std::vector<StoredMatch> PgRecordStore::matchesOf(const std::string& account, std::size_t limit) {
  pg::Pool::Lease connection(*pool_);
  const auto rows = connection->query(
      "SELECT r.id, r.ended_at, r.variant, r.stake FROM match_record_seats s JOIN match_records r ON r.id = s.record_id "
      "WHERE s.account = $1 ORDER BY r.id DESC LIMIT $2",
      {account, static_cast<std::int64_t>(limit)});
  std::vector<StoredMatch> matches;
  for (int r = 0; r < rows.rows(); ++r)
    matches.push_back({rows.integer(r, 0), rows.integer(r, 1), rows.text(r, 2), rows.integer(r, 3), seatsOf(*connection, rows.integer(r, 0))});
  return matches;
}

std::optional<StoredMatch> PgRecordStore::match(std::int64_t id) {
  pg::Pool::Lease connection(*pool_);
  const auto rows = connection->query("SELECT id, ended_at, variant, stake FROM match_records WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  return StoredMatch{rows.integer(0, 0), rows.integer(0, 1), rows.text(0, 2), rows.integer(0, 3), seatsOf(*connection, id)};
}

// nullopt means there is no such match; a record whose text cannot be read comes back as an empty
// string, which is left for the decoder to judge.
std::optional<std::string> PgRecordStore::compactRecord(std::int64_t id) {
  pg::Pool::Lease connection(*pool_);
  const auto rows = connection->query("SELECT record FROM match_records WHERE id = $1", {id});
  if (rows.empty()) return std::nullopt;
  return fromByteaText(rows.text(0, 0));
}

std::string PgRecordStore::setShareCode(std::int64_t id, const std::string& code) {
  pg::Pool::Lease connection(*pool_);
  // Writes only while no code is set, so a code already given out is never replaced. When two
  // calls race, the second finds the column filled and changes nothing.
  connection->query("UPDATE match_records SET share_code = $1 WHERE id = $2 AND share_code IS NULL", {code, id});
  // Read back instead of returning `code`, since an earlier one may have held. The result is empty
  // if the match does not exist.
  const auto rows = connection->query("SELECT share_code FROM match_records WHERE id = $1", {id});
  return rows.empty() || rows.isNull(0, 0) ? std::string() : rows.text(0, 0);
}

std::optional<std::int64_t> PgRecordStore::matchOfShareCode(const std::string& code) {
  pg::Pool::Lease connection(*pool_);
  const auto rows = connection->query("SELECT id FROM match_records WHERE share_code = $1", {code});
  if (rows.empty()) return std::nullopt;
  return rows.integer(0, 0);
}

// Faces without a row stay 0. The range check keeps a stored face from indexing outside the array:
// face 1 goes to index 0, face 6 to index 5.
FaceCounts PgRecordStore::faceCounts(const std::string& account) {
  pg::Pool::Lease connection(*pool_);
  const auto rows = connection->query("SELECT face, count FROM dice_faces WHERE account = $1", {account});
  FaceCounts counts{};
  for (int r = 0; r < rows.rows(); ++r) {
    const auto face = rows.integer(r, 0);
    if (face >= 1 && face <= 6) counts[static_cast<std::size_t>(face - 1)] = rows.integer(r, 1);
  }
  return counts;
}

}  // namespace quorvana::server::records
