/*
 * Keeps match records in SQLite through a single connection. Opening creates the file, sets the
 * connection up and migrates the schema before the store is handed out. Each public call then
 * holds mutex_ for its whole length, and the two that write wrap their statements in a
 * Transaction. Values reach the SQL as bound parameters through run(), which also hands rows back,
 * and a failed statement leaves as a StoreError.
 */
#include "server/records/SqliteRecordStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <variant>

#include "server/store/Store.h"

namespace quorvana::server::records {
namespace {

// The longest a statement waits for a lock held by another connection; after that it fails as busy
// and a StoreError comes out.
constexpr int kBusyTimeoutMs = 10000;

// The records' schema, step by step: step i turns version i into i + 1.
const char* const kSteps[] = {R"sql(
CREATE TABLE match_records (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  room TEXT NOT NULL,
  match_id TEXT NOT NULL,
  variant TEXT NOT NULL,
  stake INTEGER NOT NULL,
  ended_at INTEGER NOT NULL,
  record BLOB NOT NULL,
  share_code TEXT UNIQUE
);
CREATE TABLE match_record_seats (
  record_id INTEGER NOT NULL REFERENCES match_records(id),
  seat INTEGER NOT NULL,
  account TEXT NOT NULL,
  name TEXT NOT NULL,
  computer INTEGER NOT NULL,
  place INTEGER NOT NULL,
  prize INTEGER NOT NULL,
  PRIMARY KEY (record_id, seat)
) WITHOUT ROWID;
CREATE INDEX match_record_seats_account ON match_record_seats(account, record_id);
CREATE TABLE dice_faces (
  account TEXT NOT NULL,
  face INTEGER NOT NULL CHECK (face BETWEEN 1 AND 6),
  count INTEGER NOT NULL,
  PRIMARY KEY (account, face)
) WITHOUT ROWID;
)sql"};

using Value = std::variant<std::int64_t, std::string>;

// The text is the connection's latest error, so this must be called before any other call on db
// replaces it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StoreError(std::string("records sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

// One statement with its values bound (texts as text, `blob` marks the one bound as bytes),
// each row handed to `row`. Finalised whatever happens.
void run(sqlite3* db, const char* sql, const std::vector<Value>& values,
         const std::function<void(sqlite3_stmt*)>& row = {}, int blob = 0) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) fail(db, "prepare");
  // Owned from here on, so a throw from fail() or from the row callback still finalises the
  // statement.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // SQLite numbers parameters from 1, so values[0] is ?1; this is also why blob = 0 marks none
    // of them.
    const int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (const auto* number = std::get_if<std::int64_t>(&values[i])) rc = sqlite3_bind_int64(statement, index, *number);
    else {
      const std::string& text = std::get<std::string>(values[i]);
      // The explicit length keeps zero bytes inside the value, and SQLITE_TRANSIENT makes SQLite
      // take its own copy.
      rc = index == blob ? sqlite3_bind_blob(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
                         : sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db, "bind");
  }
  for (;;) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) return;
    // Anything but a row or the end is a failure, a broken constraint or a lock wait that ran out
    // included.
    if (rc != SQLITE_ROW) fail(db, "step");
    if (row) row(statement);
  }
}

// Reads the value as bytes with its length, so zero bytes inside a compact record survive. NULL
// and a zero-length value both come back as an empty string.
std::string column(sqlite3_stmt* statement, int i) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))) : std::string();
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "exec");
}

// BEGIN IMMEDIATE ... COMMIT; rolled back when left early.
struct Transaction {
  // IMMEDIATE takes the write lock at the start, so no other writer can slip in between a read and
  // the write that depends on it. If this throws, the destructor does not run and nothing is
  // rolled back.
  explicit Transaction(sqlite3* handle) : db(handle) { exec(db, "BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls SQLite directly, not through exec(), because an exception thrown from a destructor
    // would end the process.
    if (!committed) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    // When COMMIT throws, committed stays false and the destructor still rolls back.
    exec(db, "COMMIT");
    committed = true;
  }
  sqlite3* db;
  bool committed = false;
};

// Runs whole under the write lock, so of two processes starting together the second waits and then
// finds the work done. A new database has no row for the component and counts as version 0: with
// one known step, kSteps[0] runs and version 1 is stored. The next open runs no step. A failing
// step undoes them all.
void migrate(sqlite3* db) {
  Transaction transaction(db);
  exec(db, "CREATE TABLE IF NOT EXISTS quorvana_schema (component TEXT PRIMARY KEY, version INTEGER NOT NULL)");
  std::int64_t version = 0;
  run(db, "SELECT version FROM quorvana_schema WHERE component = 'records'", {},
      [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  const auto known = static_cast<std::int64_t>(std::size(kSteps));
  if (version > known) throw StoreError("the database was written by a newer quorvana-server (records schema " + std::to_string(version) + ")");
  for (std::int64_t step = version; step < known; ++step) exec(db, kSteps[step]);
  run(db, "INSERT INTO quorvana_schema (component, version) VALUES ('records', ?1) "
          "ON CONFLICT (component) DO UPDATE SET version = excluded.version", {known});
  transaction.commit();
}

}  // namespace

std::unique_ptr<RecordStore> SqliteRecordStore::open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                                     std::string& error) {
  // "sqlite:" leaves an empty path and so means quorvana.db in dataDir, while "sqlite:a.db" leaves
  // "a.db" and dataDir is not used.
  const std::string path = dbUrl.substr(std::string_view("sqlite:").size());
  if (path.empty() && dataDir.empty()) {
    error = "the database url \"sqlite:\" needs a data folder";
    return nullptr;
  }
  const std::filesystem::path file = path.empty() ? dataDir / "quorvana.db" : std::filesystem::path(path);
  sqlite3* db = nullptr;
  // A file created by this open is accessible to its owner alone. The mask belongs to the whole
  // process, so it is put back right after.
  const mode_t previous = ::umask(077);
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  ::umask(previous);
  // SQLite usually gives a handle even when opening fails, and that handle must be closed too. The
  // store therefore takes it before rc is looked at; closing a null handle does nothing.
  std::unique_ptr<SqliteRecordStore> store(new SqliteRecordStore(db));
  if (rc != SQLITE_OK) {
    error = "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  try {
    // These come before migrate() because the journal mode and foreign_keys cannot be changed
    // inside a transaction. foreign_keys is a setting of each connection, so the REFERENCES clause
    // is enforced here only because of this line.
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    migrate(db);
  } catch (const StoreError& e) {
    error = e.what();
    return nullptr;
  }
  return store;
}

SqliteRecordStore::~SqliteRecordStore() { sqlite3_close_v2(db_); }

std::int64_t SqliteRecordStore::save(const replay::MatchReplay& record, const std::string& compact, std::int64_t endedAt) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  run(db_, "INSERT INTO match_records (room, match_id, variant, stake, ended_at, record) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      {record.room, record.matchId, std::string(replay::variantName(record.variant)), record.stake, endedAt, compact}, {}, 6);
  // The last row id belongs to the connection, so mutex_ must still be held here, or another save
  // could put its own id in place.
  const std::int64_t id = sqlite3_last_insert_rowid(db_);
  const auto seats = storedSeats(record);
  // The index is stored as the seat number, which is what seatsOf() sorts by to give the turn
  // order back.
  for (std::size_t s = 0; s < seats.size(); ++s) {
    run(db_, "INSERT INTO match_record_seats (record_id, seat, account, name, computer, place, prize) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        {id, static_cast<std::int64_t>(s), seats[s].account, seats[s].name, std::int64_t{seats[s].computer}, std::int64_t{seats[s].place},
         seats[s].prize});
  }
  for (const auto& [account, counts] : rolledFaces(record)) {
    for (std::size_t face = 0; face < counts.size(); ++face) {
      // Adds to the lifetime count or starts it: with 10 stored and 3 rolled now, the row becomes
      // 13. Index 0 holds face 1, hence face + 1. Zero counts are written as well.
      run(db_, "INSERT INTO dice_faces (account, face, count) VALUES (?1, ?2, ?3) "
               "ON CONFLICT (account, face) DO UPDATE SET count = count + excluded.count",
          {account, static_cast<std::int64_t>(face + 1), counts[face]});
    }
  }
  transaction.commit();
  return id;
}

// Takes no lock: the caller must already hold mutex_, which cannot be locked twice by one thread.
std::vector<StoredSeat> SqliteRecordStore::seatsOf(std::int64_t id) {
  std::vector<StoredSeat> seats;
  run(db_, "SELECT account, name, computer, place, prize FROM match_record_seats WHERE record_id = ?1 ORDER BY seat", {id},
      [&](sqlite3_stmt* s) {
        seats.push_back({column(s, 0), column(s, 1), sqlite3_column_int64(s, 2) != 0, static_cast<int>(sqlite3_column_int64(s, 3)),
                         sqlite3_column_int64(s, 4)});
      });
  return seats;
}

std::vector<StoredMatch> SqliteRecordStore::matchesOf(const std::string& account, std::size_t limit) {
  std::lock_guard lock(mutex_);
  std::vector<StoredMatch> matches;
  // Newest means the highest id, the order of saving, not ended_at.
  run(db_, "SELECT r.id, r.ended_at, r.variant, r.stake FROM match_record_seats s JOIN match_records r ON r.id = s.record_id "
           "WHERE s.account = ?1 ORDER BY r.id DESC LIMIT ?2",
      {account, static_cast<std::int64_t>(limit)}, [&](sqlite3_stmt* s) {
        matches.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), column(s, 2), sqlite3_column_int64(s, 3), {}});
      });
  for (auto& m : matches) m.seats = seatsOf(m.id);
  return matches;
}

std::optional<StoredMatch> SqliteRecordStore::match(std::int64_t id) {
  std::lock_guard lock(mutex_);
  std::optional<StoredMatch> found;
  run(db_, "SELECT id, ended_at, variant, stake FROM match_records WHERE id = ?1", {id}, [&](sqlite3_stmt* s) {
    found = StoredMatch{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), column(s, 2), sqlite3_column_int64(s, 3), {}};
  });
  if (found) found->seats = seatsOf(id);
  return found;
}

std::optional<std::string> SqliteRecordStore::compactRecord(std::int64_t id) {
  std::lock_guard lock(mutex_);
  std::optional<std::string> found;
  run(db_, "SELECT record FROM match_records WHERE id = ?1", {id}, [&](sqlite3_stmt* s) { found = column(s, 0); });
  return found;
}

// Only a match without a code is updated, and the stored code is then read back in the same
// transaction. After a first call with "A", a call with "B" still answers "A". An unknown id gives
// an empty string, and a code that another match already has breaks the UNIQUE rule and throws.
std::string SqliteRecordStore::setShareCode(std::int64_t id, const std::string& code) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  run(db_, "UPDATE match_records SET share_code = ?1 WHERE id = ?2 AND share_code IS NULL", {code, id});
  std::string stored;
  run(db_, "SELECT share_code FROM match_records WHERE id = ?1", {id}, [&](sqlite3_stmt* s) { stored = column(s, 0); });
  transaction.commit();
  return stored;
}

std::optional<std::int64_t> SqliteRecordStore::matchOfShareCode(const std::string& code) {
  std::lock_guard lock(mutex_);
  std::optional<std::int64_t> found;
  run(db_, "SELECT id FROM match_records WHERE share_code = ?1", {code}, [&](sqlite3_stmt* s) { found = sqlite3_column_int64(s, 0); });
  return found;
}

// Faces without a row stay 0, so an unknown account gets six zeros. The count of face 5 lands in
// counts[4].
FaceCounts SqliteRecordStore::faceCounts(const std::string& account) {
  std::lock_guard lock(mutex_);
  FaceCounts counts{};
  run(db_, "SELECT face, count FROM dice_faces WHERE account = ?1", {account}, [&](sqlite3_stmt* s) {
    const auto face = sqlite3_column_int64(s, 0);
    if (face >= 1 && face <= 6) counts[static_cast<std::size_t>(face - 1)] = sqlite3_column_int64(s, 1);
  });
  return counts;
}

}  // namespace quorvana::server::records
