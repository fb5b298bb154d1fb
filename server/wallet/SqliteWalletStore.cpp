/*
 * Keeps the players' balances, deposit and withdrawal requests, a ledger, repeat-call records and
 * match prizes in a local SQLite file, through one connection shared by all threads. Each public
 * operation takes mutex_ first, since an open transaction, the change count and the last row id
 * belong to the connection, not to a thread. A change of a balance goes through book(), which
 * writes the new balance and its ledger line together inside a Transaction of the caller. Leaving
 * early, by return or by exception, rolls that Transaction back, so a refusal leaves no trace.
 * SQLite failures surface as StoreError, which open() turns into an error text.
 */
#include "server/wallet/SqliteWalletStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>

#include "server/store/Store.h"
#include "server/wallet/WalletRules.h"

namespace quorvana::server::wallet {

namespace {

// How long a statement waits for a lock held by another connection, such as a second process on
// the same file. After that it fails as busy, which reaches the caller as a StoreError.
constexpr int kBusyTimeoutMs = 10000;

// Tables of the wallet only; the backend's own tables and schema version are not touched.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS wallet_players (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT NOT NULL UNIQUE,
  username TEXT NOT NULL,
  mobile TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  referral TEXT NOT NULL DEFAULT '',
  balance INTEGER NOT NULL DEFAULT 0 CHECK (balance >= 0 AND balance <= 2000000000),
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS wallet_requests (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id INTEGER NOT NULL REFERENCES wallet_players(id),
  kind TEXT NOT NULL CHECK (kind IN ('deposit', 'withdrawal')),
  amount INTEGER NOT NULL CHECK (amount > 0),
  wallet_address TEXT NOT NULL,
  account_type TEXT NOT NULL,
  transaction_no TEXT NOT NULL DEFAULT '',
  state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'approved', 'rejected')),
  created_at INTEGER NOT NULL,
  decided_at INTEGER
);
CREATE TABLE IF NOT EXISTS wallet_ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id INTEGER NOT NULL REFERENCES wallet_players(id),
  kind TEXT NOT NULL,
  delta INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  detail TEXT NOT NULL DEFAULT '',
  at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS wallet_requests_pending ON wallet_requests(state, id);
CREATE TABLE IF NOT EXISTS wallet_calls (
  scope TEXT NOT NULL,
  request_id TEXT NOT NULL,
  digest TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0,
  body TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  PRIMARY KEY (scope, request_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS wallet_matches (
  match_id TEXT PRIMARY KEY,
  pot INTEGER NOT NULL CHECK (pot >= 0),
  reported_at INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS wallet_claims (
  code_digest TEXT PRIMARY KEY,
  match_id TEXT NOT NULL REFERENCES wallet_matches(match_id),
  place INTEGER NOT NULL CHECK (place >= 1),
  amount INTEGER NOT NULL CHECK (amount > 0),
  paid_to INTEGER REFERENCES wallet_players(id),
  paid_at INTEGER,
  registered_at INTEGER NOT NULL,
  UNIQUE (match_id, place)
) WITHOUT ROWID;
)sql";

// Unix time in whole seconds, the unit of the time columns written here.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Must follow the failed call directly: the message belongs to the connection, and the next SQLite
// call may replace it.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StoreError(std::string("wallet sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

// One statement, finalized on scope exit. Text from outside is only ever bound.
class Query {
 public:
  // A throwing constructor skips the destructor, but a failed prepare leaves stmt_ null, so
  // nothing leaks.
  Query(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail(db, "prepare");
  }
  // A copy would finalize the same statement twice.
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;
  ~Query() { sqlite3_finalize(stmt_); }

  Query& bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary string may be bound. The
    // explicit length keeps text with a zero byte in it whole. Indexes start at 1, matching ?1 in
    // the SQL.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
      fail(db_, "bind");
    return *this;
  }
  Query& bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) fail(db_, "bind");
    return *this;
  }
  // Steps to the next row: true while there is one to read, false at the end, StoreError on
  // anything else, a refused constraint included. Column values hold only until the next step.
  bool row() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
  }
  // Runs a statement that returns no rows; false when a constraint refused it.
  bool runAllowingConstraint() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    // The low byte is the primary result code, so this also matches extended codes: 2067 (unique
    // constraint) & 0xff is 19, SQLITE_CONSTRAINT.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    fail(db_, "step");
  }
  // Steps until the statement is done, so that a write has fully happened before sqlite3_changes
  // or sqlite3_last_insert_rowid is asked about it.
  void run() {
    while (row()) {
    }
  }
  std::string text(int column) const {
    // The text is fetched before its length, because the fetch may convert the value and the byte
    // count refers to the converted form. A NULL column gives an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  // A NULL column reads as 0 here. Where the difference matters, as with paid_to in payClaim, the
  // column type has to be asked through statement().
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  sqlite3_stmt* statement() const { return stmt_; }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs one or several statements without parameters, so it is for fixed SQL only.
void exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // Copied before the free, since the message is memory allocated by SQLite.
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw StoreError("wallet sqlite: " + text);
  }
}

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without commit().
class Transaction {
 public:
  // IMMEDIATE takes the write lock at once, so a balance read inside cannot be changed by another
  // connection before it is written back. A plain BEGIN would start as a reader and could fail
  // when it came to write. Transactions don't nest, so helpers such as book() must not open their
  // own.
  explicit Transaction(sqlite3* db) : db_(db) { exec(db, "BEGIN IMMEDIATE"); }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction() {
    // The result is ignored because this may run while an exception is unwinding. Queries declared
    // after the Transaction are destroyed first, so their statements are finalized by the time of
    // the rollback.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    exec(db_, "COMMIT");
    // Set only after COMMIT succeeded; if that throws, the destructor still rolls back.
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

// The column order is tied to the indexes in playerOf, so change both together. The trailing space
// lets callers append their WHERE clause.
constexpr const char* kPlayerColumns = "SELECT id, email, username, mobile, password_hash, balance FROM wallet_players ";

WalletPlayer playerOf(const Query& q) {
  return {q.integer(0), q.text(1), q.text(2), q.text(3), q.text(4), q.integer(5)};
}

// Empty when there is no such player. A balance of 0 is still a value, so testing the result asks
// whether the player exists, not whether he has money.
std::optional<std::int64_t> balanceOf(sqlite3* db, std::int64_t playerId) {
  Query q(db, "SELECT balance FROM wallet_players WHERE id = ?1");
  q.bind(1, playerId);
  if (!q.row()) return std::nullopt;
  return q.integer(0);
}

// Adds `delta` to the balance and writes its ledger line, inside the caller's transaction.
Booking book(sqlite3* db, std::int64_t playerId, std::int64_t delta, const std::string& kind, const std::string& detail,
             std::int64_t& balanceAfter) {
  // Read inside the caller's transaction, which already holds the write lock, so the balance
  // checked is the one replaced below.
  const auto balance = balanceOf(db, playerId);
  if (!balance) return Booking::UnknownPlayer;
  // With a balance of 500, a delta of -200 gives 300 and goes on; -600 gives -100 and is
  // Insufficient. Both limits are tested before the first write. balanceAfter is the stored
  // balance only when the result is Done.
  balanceAfter = *balance + delta;
  if (balanceAfter < 0) return Booking::Insufficient;
  if (balanceAfter > kMaxBalance) return Booking::OverLimit;
  Query update(db, "UPDATE wallet_players SET balance = ?1 WHERE id = ?2");
  update.bind(1, balanceAfter).bind(2, playerId).run();
  // New players start at 0 and balances change only here, so a player's deltas add up to his
  // balance, and each balance_after is the previous one plus delta.
  Query line(db, "INSERT INTO wallet_ledger (player_id, kind, delta, balance_after, detail, at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
  line.bind(1, playerId).bind(2, kind).bind(3, delta).bind(4, balanceAfter).bind(5, detail).bind(6, now()).run();
  return Booking::Done;
}

// One booking in its own transaction.
BookingResult bookAlone(sqlite3* db, std::int64_t playerId, std::int64_t delta, const std::string& kind,
                        const std::string& detail) {
  // A refused booking returns without commit, and the destructor ends the transaction and frees
  // the write lock.
  Transaction transaction(db);
  BookingResult result;
  result.outcome = book(db, playerId, delta, kind, detail, result.balance);
  if (result.outcome == Booking::Done) transaction.commit();
  return result;
}

// These spellings must match the CHECK on wallet_requests.kind and the literals in the two
// INSERTs, since decide() compares stored rows with them.
const char* kindName(RequestKind kind) { return kind == RequestKind::Deposit ? "deposit" : "withdrawal"; }

}  // namespace

// Owns the connection: closing it is tied to the store's lifetime, and copying is off so that it
// is closed once.
class SqliteWalletStore::Db {
 public:
  explicit Db(sqlite3* handle) : handle_(handle) {}
  // Accepts a null handle, which open() can pass when SQLite had no memory for one.
  ~Db() { sqlite3_close_v2(handle_); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  sqlite3* handle() const { return handle_; }

 private:
  sqlite3* handle_;
};

std::unique_ptr<WalletStore> SqliteWalletStore::open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                                     std::string& error) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (!dbUrl.starts_with(kSqlite)) {
    error = "the wallet needs an sqlite: database";
    return nullptr;
  }
  // What follows the prefix is the file path: "sqlite:wallet.db" opens wallet.db, relative to the
  // working directory, while a bare "sqlite:" means quorvana.db in dataDir.
  const std::string path = dbUrl.substr(kSqlite.size());
  if (path.empty() && dataDir.empty()) {
    error = "the database url \"sqlite:\" needs a data folder";
    return nullptr;
  }
  const std::filesystem::path file = path.empty() ? dataDir / "quorvana.db" : std::filesystem::path(path);
  sqlite3* handle = nullptr;
  const mode_t previous = ::umask(077);  // a file made here is the owner's only, like the backend's
  const int rc = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  ::umask(previous);
  // Wrapped before rc is checked, because a failed open usually still returns a handle, which
  // holds the error message and has to be closed.
  auto db = std::make_unique<Db>(handle);
  if (rc != SQLITE_OK) {
    error = "cannot open " + file.string() + ": " + (handle ? sqlite3_errmsg(handle) : "out of memory");
    return nullptr;
  }
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  try {
    // These run before the transaction because SQLite ignores a foreign_keys change inside one and
    // cannot switch to WAL there. foreign_keys applies per connection and is normally off; without
    // it the REFERENCES in the schema would not be enforced. FULL syncs the log at each commit, so
    // a committed booking survives a power loss.
    exec(handle, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    // The write lock lets two processes start on the same new file: the second waits, then finds
    // the tables present.
    Transaction transaction(handle);
    exec(handle, kSchema);
    transaction.commit();
  } catch (const StoreError& e) {
    error = e.what();
    return nullptr;
  }
  return std::unique_ptr<WalletStore>(new SqliteWalletStore(std::move(db)));
}

SqliteWalletStore::SqliteWalletStore(std::unique_ptr<Db> db) : db_(std::move(db)) {}
// Defined here, where Db is a complete type, as the unique_ptr needs to delete it.
SqliteWalletStore::~SqliteWalletStore() = default;

// Gives the new player's id, or nothing when the email or the mobile number is already in use.
std::optional<std::int64_t> SqliteWalletStore::createPlayer(const NewWalletPlayer& player) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  {
    // The write lock is already held, so neither value can be taken between this check and the
    // insert. The inner block finalizes the query before the inserts start.
    Query taken(db, "SELECT 1 FROM wallet_players WHERE email = ?1 OR mobile = ?2");
    taken.bind(1, player.email).bind(2, player.mobile);
    if (taken.row()) return std::nullopt;
  }
  // A random id; the rare one already given is drawn again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::int64_t id = randomPlayerId();
    Query insert(db,
                 "INSERT INTO wallet_players (id, email, username, mobile, password_hash, referral, created_at) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, id).bind(2, player.email).bind(3, player.username).bind(4, player.mobile);
    insert.bind(5, player.passwordHash).bind(6, player.referral).bind(7, now());
    // Email and mobile were just found free, so the refused constraint can only be the id. A
    // refused INSERT undoes only itself, so the transaction stays usable for the next draw.
    if (!insert.runAllowingConstraint()) continue;
    transaction.commit();
    return id;
  }
  throw StoreError("wallet sqlite: no free player id after 8 draws");
}

// Lets a repeated request be answered without doing its work twice. The first claim of an id in a
// scope is New, and its caller must later call finishCall, or dropCall to free the id. Until then
// the same claim gives Pending; after finishCall with 200 it gives Repeat with 200 and the stored
// body.
CallClaim SqliteWalletStore::claimCall(const std::string& scope, const std::string& requestId, const std::string& digest) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Query insert(db, "INSERT OR IGNORE INTO wallet_calls (scope, request_id, digest, created_at) VALUES (?1, ?2, ?3, ?4)");
  insert.bind(1, scope).bind(2, requestId).bind(3, digest).bind(4, now()).run();
  // An ignored INSERT changes 0 rows, so 1 means this call created the record. The insert is one
  // atomic statement, so of two processes claiming the same id just one gets New.
  if (sqlite3_changes(db) == 1) return {CallClaim::Kind::New, 0, {}};
  Query found(db, "SELECT digest, status, body FROM wallet_calls WHERE scope = ?1 AND request_id = ?2");
  found.bind(1, scope).bind(2, requestId);
  if (!found.row()) return {CallClaim::Kind::Pending, 0, {}};  // dropped meanwhile: try again
  // Tested before the status, so reusing an id for different content is a Conflict even while the
  // first call is still running.
  if (found.text(0) != digest) return {CallClaim::Kind::Conflict, 0, {}};
  // Status 0 is the column default and marks a call not finished yet.
  if (found.integer(1) == 0) return {CallClaim::Kind::Pending, 0, {}};
  return {CallClaim::Kind::Repeat, static_cast<int>(found.integer(1)), found.text(2)};
}

// Stores the answer that later claims repeat. The status must not be 0, or the call would go on
// looking unfinished. When the record is gone, nothing is updated and no error is raised.
void SqliteWalletStore::finishCall(const std::string& scope, const std::string& requestId, int status,
                                   const std::string& body) {
  std::lock_guard lock(mutex_);
  Query update(db_->handle(), "UPDATE wallet_calls SET status = ?3, body = ?4 WHERE scope = ?1 AND request_id = ?2");
  update.bind(1, scope).bind(2, requestId).bind(3, std::int64_t{status}).bind(4, body).run();
}

void SqliteWalletStore::dropCall(const std::string& scope, const std::string& requestId) {
  std::lock_guard lock(mutex_);
  // The status condition keeps a finished answer: dropping after finishCall does nothing.
  Query remove(db_->handle(), "DELETE FROM wallet_calls WHERE scope = ?1 AND request_id = ?2 AND status = 0");
  remove.bind(1, scope).bind(2, requestId).run();
}

// The first report of a match stands. After a pot of 900, a second report with 1000 returns false
// and matchPot still gives 900.
bool SqliteWalletStore::reportMatch(const std::string& matchId, std::int64_t pot) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Query insert(db, "INSERT OR IGNORE INTO wallet_matches (match_id, pot, reported_at) VALUES (?1, ?2, ?3)");
  insert.bind(1, matchId).bind(2, pot).bind(3, now()).run();
  return sqlite3_changes(db) == 1;
}

std::optional<std::int64_t> SqliteWalletStore::matchPot(const std::string& matchId) {
  std::lock_guard lock(mutex_);
  Query found(db_->handle(), "SELECT pot FROM wallet_matches WHERE match_id = ?1");
  found.bind(1, matchId);
  if (!found.row()) return std::nullopt;
  return found.integer(0);
}

// False when the code digest is already registered or the place in this match already has a claim,
// so each place has at most one code. OR IGNORE doesn't cover foreign keys: a match that was not
// reported before raises StoreError instead.
bool SqliteWalletStore::registerClaim(const std::string& matchId, int place, std::int64_t amount,
                                      const std::string& codeDigest) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Query insert(db,
               "INSERT OR IGNORE INTO wallet_claims (code_digest, match_id, place, amount, registered_at) "
               "VALUES (?1, ?2, ?3, ?4, ?5)");
  insert.bind(1, codeDigest).bind(2, matchId).bind(3, std::int64_t{place}).bind(4, amount).bind(5, now()).run();
  return sqlite3_changes(db) == 1;
}

// Pays a registered prize once. Booking the money and marking the claim share one transaction, so
// neither can be stored without the other. A repeat by the same player also gives Paid, but
// paidNow is set only by the call that moved the money.
ClaimPayment SqliteWalletStore::payClaim(const std::string& codeDigest, const std::string& matchId,
                                         std::int64_t playerId, const std::string& detail) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  ClaimPayment payment;
  // Both must match, so a valid code presented for another match counts as unknown.
  Query found(db, "SELECT amount, paid_to FROM wallet_claims WHERE code_digest = ?1 AND match_id = ?2");
  found.bind(1, codeDigest).bind(2, matchId);
  if (!found.row()) return payment;  // UnknownClaim
  payment.amount = found.integer(0);
  // Asked by type, because integer() would read the NULL of an unpaid claim as 0.
  if (sqlite3_column_type(found.statement(), 1) != SQLITE_NULL) {
    payment.kind = found.integer(1) == playerId ? ClaimPayment::Kind::Paid : ClaimPayment::Kind::PaidToAnother;
    return payment;
  }
  const Booking booked = book(db, playerId, payment.amount, "prize", detail, payment.balance);
  if (booked != Booking::Done) {
    // Amounts are above 0 by the table's CHECK, so a prize can't be Insufficient and OverLimit is
    // the only other refusal. The claim stays unpaid and can be tried again.
    payment.kind = booked == Booking::UnknownPlayer ? ClaimPayment::Kind::UnknownPlayer : ClaimPayment::Kind::OverLimit;
    return payment;
  }
  Query mark(db, "UPDATE wallet_claims SET paid_to = ?1, paid_at = ?2 WHERE code_digest = ?3");
  mark.bind(1, playerId).bind(2, now()).bind(3, codeDigest).run();
  transaction.commit();
  payment.kind = ClaimPayment::Kind::Paid;
  payment.paidNow = true;
  return payment;
}

std::optional<WalletPlayer> SqliteWalletStore::playerByEmail(const std::string& email) {
  std::lock_guard lock(mutex_);
  // The joined string is a temporary that lives until the end of this declaration, long enough
  // because the constructor compiles the SQL at once. The email is compared exactly, upper and
  // lower case included.
  Query q(db_->handle(), (std::string(kPlayerColumns) + "WHERE email = ?1").c_str());
  q.bind(1, email);
  if (!q.row()) return std::nullopt;
  return playerOf(q);
}

std::optional<WalletPlayer> SqliteWalletStore::player(std::int64_t id) {
  std::lock_guard lock(mutex_);
  Query q(db_->handle(), (std::string(kPlayerColumns) + "WHERE id = ?1").c_str());
  q.bind(1, id);
  if (!q.row()) return std::nullopt;
  return playerOf(q);
}

BookingResult SqliteWalletStore::debit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                                 const std::string& detail) {
  std::lock_guard lock(mutex_);
  // Callers pass a positive amount; the sign that makes it a debit is added here.
  return bookAlone(db_->handle(), playerId, -amount, kind, detail);
}

BookingResult SqliteWalletStore::credit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                                  const std::string& detail) {
  std::lock_guard lock(mutex_);
  return bookAlone(db_->handle(), playerId, amount, kind, detail);
}

BookingResult SqliteWalletStore::note(std::int64_t playerId, const std::string& kind, const std::string& detail) {
  std::lock_guard lock(mutex_);
  // A delta of 0 writes a ledger line with the balance unchanged. An unknown player is still
  // refused.
  return bookAlone(db_->handle(), playerId, 0, kind, detail);
}

// Moves money between two players as two bookings in one transaction, so both happen or neither
// does. The returned balance is the sender's.
BookingResult SqliteWalletStore::transfer(std::int64_t fromId, const std::string& receiverMobile, std::int64_t amount) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  BookingResult result;
  Query find(db, "SELECT id FROM wallet_players WHERE mobile = ?1");
  find.bind(1, receiverMobile);
  // The sender is checked before the receiver is looked up, so when both are unknown the result
  // names the sender.
  if (!balanceOf(db, fromId)) return result;  // UnknownPlayer
  if (!find.row()) {
    result.outcome = Booking::UnknownReceiver;
    return result;
  }
  const std::int64_t toId = find.integer(0);
  if (toId == fromId) {
    result.outcome = Booking::SamePlayer;
    return result;
  }
  result.outcome = book(db, fromId, -amount, "transfer_out", "to " + std::to_string(toId), result.balance);
  if (result.outcome != Booking::Done) return result;
  std::int64_t receiverBalance = 0;
  // The sender's debit is already written in this transaction. If the credit would lift the
  // receiver over kMaxBalance, returning without commit undoes that debit and its ledger line too.
  const Booking received = book(db, toId, amount, "transfer_in", "from " + std::to_string(fromId), receiverBalance);
  if (received != Booking::Done) {
    result.outcome = received;
    return result;  // rolled back: the sender keeps his money
  }
  transaction.commit();
  return result;
}

// Records a pending request only. The balance stays as it is, and no ledger line is written, until
// decide() approves the deposit.
BookingResult SqliteWalletStore::requestDeposit(std::int64_t playerId, std::int64_t amount, const std::string& walletAddress,
                                          const std::string& accountType, const std::string& transactionNumber) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  BookingResult result;
  const auto balance = balanceOf(db, playerId);
  // The result starts out as UnknownPlayer, so returning it untouched reports that.
  if (!balance) return result;
  Query insert(db,
               "INSERT INTO wallet_requests (player_id, kind, amount, wallet_address, account_type, transaction_no, "
               "created_at) VALUES (?1, 'deposit', ?2, ?3, ?4, ?5, ?6)");
  insert.bind(1, playerId).bind(2, amount).bind(3, walletAddress).bind(4, accountType).bind(5, transactionNumber);
  insert.bind(6, now()).run();
  result.requestId = sqlite3_last_insert_rowid(db);
  result.balance = *balance;
  result.outcome = Booking::Done;
  transaction.commit();
  return result;
}

// Takes the money at once, so that it can't be spent while the request waits. With a balance of
// 500, a request for 200 leaves 300; approval changes nothing more, and rejection brings back 500.
BookingResult SqliteWalletStore::requestWithdrawal(std::int64_t playerId, std::int64_t amount,
                                             const std::string& walletAddress, const std::string& accountType) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  BookingResult result;
  Query insert(db,
               "INSERT INTO wallet_requests (player_id, kind, amount, wallet_address, account_type, created_at) "
               "VALUES (?1, 'withdrawal', ?2, ?3, ?4, ?5)");
  if (!balanceOf(db, playerId)) return result;
  insert.bind(1, playerId).bind(2, amount).bind(3, walletAddress).bind(4, accountType).bind(5, now()).run();
  // Read before book(), whose ledger insert would replace the connection's last row id. The
  // request goes in first because the ledger text names its id; if the balance is too low, the
  // rollback removes it again.
  result.requestId = sqlite3_last_insert_rowid(db);
  result.outcome = book(db, playerId, -amount, "withdrawal_held", "request " + std::to_string(result.requestId),
                        result.balance);
  if (result.outcome != Booking::Done) return result;
  transaction.commit();
  return result;
}

// Lists requests in id order, oldest first, either the pending ones or the whole table.
std::vector<MoneyRequest> SqliteWalletStore::requests(bool pendingOnly) {
  std::lock_guard lock(mutex_);
  Query q(db_->handle(),
          pendingOnly ? "SELECT id, player_id, kind, amount, wallet_address, account_type, transaction_no, state, "
                        "created_at FROM wallet_requests WHERE state = 'pending' ORDER BY id"
                      : "SELECT id, player_id, kind, amount, wallet_address, account_type, transaction_no, state, "
                        "created_at FROM wallet_requests ORDER BY id");
  std::vector<MoneyRequest> out;
  while (q.row()) {
    MoneyRequest r;
    r.id = q.integer(0);
    r.playerId = q.integer(1);
    r.kind = q.text(2) == "deposit" ? RequestKind::Deposit : RequestKind::Withdrawal;
    r.amount = q.integer(3);
    r.walletAddress = q.text(4);
    r.accountType = q.text(5);
    r.transactionNumber = q.text(6);
    const std::string state = q.text(7);
    // The table's CHECK admits just three states, so what is left here is rejected.
    r.state = state == "pending" ? RequestState::Pending : state == "approved" ? RequestState::Approved : RequestState::Rejected;
    r.createdAt = q.integer(8);
    out.push_back(std::move(r));
  }
  return out;
}

Decision SqliteWalletStore::approve(std::int64_t requestId) { return decide(requestId, true); }
Decision SqliteWalletStore::reject(std::int64_t requestId) { return decide(requestId, false); }

// Settles a pending request. Approving a deposit or rejecting a withdrawal books the amount to the
// player. Rejecting a deposit or approving a withdrawal only changes the state, since the first
// never moved money and the second was taken when requested.
Decision SqliteWalletStore::decide(std::int64_t requestId, bool approve) {
  std::lock_guard lock(mutex_);
  sqlite3* db = db_->handle();
  Transaction transaction(db);
  Query find(db, "SELECT player_id, kind, amount, state FROM wallet_requests WHERE id = ?1");
  find.bind(1, requestId);
  if (!find.row()) return Decision::UnknownRequest;
  // Read under the write lock, so of two decisions on the same request the second finds it settled
  // and can't book again.
  if (find.text(3) != "pending") return Decision::NotPending;
  const std::int64_t playerId = find.integer(0);
  const bool deposit = find.text(1) == kindName(RequestKind::Deposit);
  const std::int64_t amount = find.integer(2);
  const std::string detail = "request " + std::to_string(requestId);
  std::int64_t balance = 0;
  // An approved deposit credits; a rejected withdrawal gives the held amount back.
  if (deposit == approve) {
    const Booking booked = book(db, playerId, amount, deposit ? "deposit" : "withdrawal_returned", detail, balance);
    // The foreign key guarantees the player and the amount is above 0, so a refusal here means the
    // limit. The rollback leaves the request pending, and it can be decided later.
    if (booked != Booking::Done) return Decision::OverLimit;
  }
  Query mark(db, "UPDATE wallet_requests SET state = ?1, decided_at = ?2 WHERE id = ?3");
  mark.bind(1, std::string(approve ? "approved" : "rejected")).bind(2, now()).bind(3, requestId).run();
  transaction.commit();
  return Decision::Done;
}

std::vector<LedgerLine> SqliteWalletStore::ledger() {
  std::lock_guard lock(mutex_);
  // Id order is the order of writing, across all players. Refused bookings don't appear, as their
  // transactions were rolled back.
  Query q(db_->handle(), "SELECT player_id, kind, delta, balance_after FROM wallet_ledger ORDER BY id");
  std::vector<LedgerLine> out;
  while (q.row()) out.push_back({q.integer(0), q.text(1), q.integer(2), q.integer(3)});
  return out;
}

}  // namespace quorvana::server::wallet
