/*
 * Keeps accounts, logins, device tokens, user data, a ledger and friend lists in one SQLite file,
 * reached through a small pool of connections. open() checks the file, fills the pool and migrates
 * the schema. A store call then takes a Lease, gets cached statements from its Connection and,
 * where several steps must hold together, opens a WriteTransaction that owns SQLite's single write
 * lock from the start. Locals unwind in reverse order: statements reset, the transaction rolls
 * back unless commit() ran, then the connection returns to the pool. So an early return or a
 * StoreError leaves nothing half written.
 */
#include "server/store/SqliteStore.h"

#include "server/store/AccountsMarker.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <unistd.h>

// Sections: statement and transaction helpers; connection and schema; opening and the pool;
// identities; user data; friends.

namespace quorvana::server {
namespace {

// A fifth concurrent call waits in Lease. More connections would help readers only, since SQLite
// admits one writer at a time.
constexpr int kPoolSize = 4;
// How long a connection waits for another's lock before SQLite reports busy, which surfaces here
// as a StoreError.
constexpr int kBusyTimeoutMs = 10000;
// Raise this together with each new step in migrate(): a file whose user_version is above it is
// refused.
constexpr int kSchemaVersion = 3;

// The version 1 tables. A new file runs this and then the later steps, so a change to the tables
// belongs in a new step; an edit here would not reach existing files.
const char* const kSchema = R"sql(
CREATE TABLE accounts (
  account_id   TEXT PRIMARY KEY,
  display_name TEXT NOT NULL,
  created_at   INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE custom_ids (
  custom_id  TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(account_id)
) WITHOUT ROWID;
CREATE TABLE email_credentials (
  email         TEXT PRIMARY KEY,
  account_id    TEXT NOT NULL UNIQUE REFERENCES accounts(account_id),
  password_hash TEXT NOT NULL
) WITHOUT ROWID;
CREATE TABLE social_links (
  social_user_id TEXT PRIMARY KEY,
  account_id     TEXT NOT NULL UNIQUE REFERENCES accounts(account_id)
) WITHOUT ROWID;
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(account_id),
  key        TEXT NOT NULL,
  value      TEXT NOT NULL,
  public     INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (account_id, key)
) WITHOUT ROWID;
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(account_id),
  friend_id  TEXT NOT NULL REFERENCES accounts(account_id),
  added_seq  INTEGER NOT NULL,
  PRIMARY KEY (account_id, friend_id)
) WITHOUT ROWID;
)sql";

// Version 2: token generations (logout, password change and reset void earlier tokens), device
// tokens for the login without the password, and a version per user-data key for
// conditional writes.
const char* const kSchemaV2 = R"sql(
ALTER TABLE accounts ADD COLUMN token_generation INTEGER NOT NULL DEFAULT 0;
ALTER TABLE user_data ADD COLUMN version INTEGER NOT NULL DEFAULT 1;
CREATE TABLE device_tokens (
  token_digest TEXT PRIMARY KEY,
  account_id   TEXT NOT NULL REFERENCES accounts(account_id),
  device_id    TEXT NOT NULL,
  created_at   INTEGER NOT NULL,
  last_used_at INTEGER NOT NULL,
  expires_at   INTEGER NOT NULL,
  UNIQUE (account_id, device_id)
) WITHOUT ROWID;
)sql";

// Version 3: the ledger. Every booked change of a number (the coins above all) is a row with
// its reason, what it belongs to and the balance after; the coins an account held before are
// its opening row, so its books add up from the start.
const char* const kSchemaV3 = R"sql(
CREATE TABLE ledger (
  seq           INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id    TEXT NOT NULL REFERENCES accounts(account_id),
  key           TEXT NOT NULL,
  reason        TEXT NOT NULL,
  reference     TEXT NOT NULL,
  amount        INTEGER NOT NULL,
  balance_after INTEGER NOT NULL,
  booked_at     INTEGER NOT NULL
);
CREATE INDEX ledger_by_account ON ledger (account_id, key, seq);
CREATE INDEX ledger_by_reference ON ledger (reference, reason);
INSERT INTO ledger (account_id, key, reason, reference, amount, balance_after, booked_at)
  SELECT account_id, key, 'opening', '', CAST(value AS INTEGER), CAST(value AS INTEGER), updated_at
  FROM user_data WHERE key = 'Coins' AND CAST(CAST(value AS INTEGER) AS TEXT) = value ORDER BY account_id;
)sql";

// Transaction ids of once-only changes (purchases, rewards), kept with their account. Made on
// every open, so a database of an earlier build gains it without a schema step of its own.
const char* const kAppliedTransactionsSchema = R"sql(
CREATE TABLE IF NOT EXISTS applied_transactions (
  account_id     TEXT NOT NULL REFERENCES accounts(account_id),
  transaction_id TEXT NOT NULL,
  amount         INTEGER NOT NULL,
  applied_at     INTEGER NOT NULL,
  PRIMARY KEY (account_id, transaction_id)
) WITHOUT ROWID;
)sql";

std::int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Call this directly after the failing SQLite call: sqlite3_errmsg describes the connection's
// latest call, so another call in between would replace the message.
[[noreturn]] void fail(sqlite3* db, const char* what) {
  throw StoreError(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db));
}

// A prepared statement checked out of its connection's cache; reset and unbound on scope exit.
class Statement {
 public:
  // Borrows both pointers; the Connection owns them. Two live Statements for the same SQL on one
  // connection would share one sqlite3_stmt, and the first to end would reset the other, which is
  // why callers keep them in narrow scopes.
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    // The reset ends the statement's read, so it no longer pins a snapshot or blocks a later
    // write. Bindings survive a reset, so they are cleared separately to keep one call's values
    // out of the next. An error from the last step was already thrown by step(), so the result is
    // ignored.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

  Statement& bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so callers may pass temporaries such as a
    // std::to_string result. Parameter indexes start at 1, while the column indexes of text() and
    // integer() start at 0.
    if (sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
      fail(db_, "bind");
    }
    return *this;
  }
  Statement& bind(int index, std::int64_t number) {
    if (sqlite3_bind_int64(stmt_, index, number) != SQLITE_OK) fail(db_, "bind");
    return *this;
  }
  // True while a row is available.
  bool step() {
    // A broken constraint or an expired busy timeout also ends up as neither ROW nor DONE. It is
    // thrown as a StoreError, and the unwinding rolls back an open WriteTransaction.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(db_, "step");
  }
  // Binding alone does nothing: an INSERT, UPDATE or DELETE takes effect only when stepped to its
  // end. Rows, if there are some, are dropped.
  void run() {
    while (step()) {
    }
  }
  std::string text(int column) const {
    // The text is fetched before its length, because sqlite3_column_bytes then measures the UTF-8
    // form. A NULL column becomes an empty string, which auditBooks relies on for an account
    // without a stored value.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
  // Counts the rows of the connection's latest finished INSERT, UPDATE or DELETE, so read it after
  // run() and before another write on the same connection.
  int changes() const { return sqlite3_changes(db_); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace

// --- connection and schema ---------------------------------------------------------------

class SqliteStore::Connection {
 public:
  // Takes ownership of the handle, which may be null after a failed open; closing null does
  // nothing.
  explicit Connection(sqlite3* db) : db_(db) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    // Statements go first: sqlite3_close_v2 would otherwise keep the connection half alive until
    // the last of them is finalized.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close_v2(db_);
  }

  // The cached prepared statement for `sql` (a literal of this file).
  Statement prepare(const char* sql) {
    // A hit costs one map lookup in place of parsing the SQL again. The cache belongs to one
    // connection, because a prepared statement cannot be used on another.
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        fail(db_, "prepare");
      }
      found = statements_.emplace(sql, stmt).first;
    }
    return Statement(db_, found->second);
  }

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      // The message is copied before it is freed and before the throw, as SQLite allocated it and
      // nothing else would release it. Unlike prepare(), exec() takes several statements in one
      // string, but no parameters.
      std::string text = message ? message : sqlite3_errmsg(db_);
      sqlite3_free(message);
      throw StoreError(std::string("sqlite: ") + text);
    }
  }

  // For calls in destructors and error paths, where exec() would be wrong because it throws.
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_;
  // Pass only string literals to prepare(). A buffer that was freed and reused at the same address
  // would find the statement of the earlier text. The same SQL written at two places may simply be
  // cached twice.
  std::map<const char*, sqlite3_stmt*> statements_;  // keyed by the literal's address
};

namespace {

// BEGIN IMMEDIATE ... COMMIT; rolled back when left without commit() (an exception).
class WriteTransaction {
 public:
  // IMMEDIATE takes the write lock now, waiting up to the busy timeout. With a plain BEGIN the
  // lock would come at the first write, after reads whose snapshot might already be out of date.
  // If this throws, the destructor does not run, and there is no transaction to undo.
  explicit WriteTransaction(SqliteStore::Connection& connection) : connection_(connection) {
    connection_.exec("BEGIN IMMEDIATE");
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  ~WriteTransaction() {
    // Uses sqlite3_exec directly because a destructor must not throw. SQLite may have rolled back
    // by itself after a severe error; the second ROLLBACK then fails without effect.
    if (!done_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void commit() {
    connection_.exec("COMMIT");
    // Set only after COMMIT succeeded, so a failed commit is still rolled back by the destructor.
    done_ = true;
  }

 private:
  SqliteStore::Connection& connection_;
  bool done_ = false;
};

std::unique_ptr<SqliteStore::Connection> openConnection(const std::filesystem::path& file, std::string& error) {
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking per connection. This holds because a Lease gives a
  // connection to one call at a time; a connection must not be shared between threads in another
  // way.
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  auto connection = std::make_unique<SqliteStore::Connection>(db);  // closes db on every path
  if (rc != SQLITE_OK) {
    error = "cannot open the database " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    return nullptr;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Extended codes make errors more specific; OK, ROW and DONE, the codes compared here, keep
  // their values.
  sqlite3_extended_result_codes(db, 1);
  // Foreign keys are a setting of the connection, not of the file, and cannot be switched inside a
  // transaction, so each pooled connection sets them here. In WAL mode, synchronous=FULL syncs the
  // log at each commit, so a committed change survives a power loss.
  try {
    // journal_size_limit truncates the WAL back to 4 MiB after each checkpoint that resets it,
    // so a burst of writes never leaves a large file behind.
    connection->exec(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"
        "PRAGMA wal_autocheckpoint=1000; PRAGMA journal_size_limit=4194304;");
  } catch (const StoreError& e) {
    error = "cannot configure the database " + file.string() + ": " + e.what();
    return nullptr;
  }
  return connection;
}

// Brings the file to kSchemaVersion in one transaction. The version number is part of the database
// and rolls back with the tables, so a failure halfway leaves the file at its earlier version. A
// file at version 0 runs the base schema and both steps; one at version 2 runs only the ledger
// step.
bool migrate(SqliteStore::Connection& connection, std::string& error) {
  try {
    WriteTransaction transaction(connection);
    // The version is read under the write lock, so two processes starting together cannot both
    // apply a step: the second one waits and then sees the new number.
    std::int64_t version = 0;
    {
      Statement query = connection.prepare("PRAGMA user_version");
      if (query.step()) version = query.integer(0);
    }
    if (version > kSchemaVersion) {
      error = "the database was written by a newer quorvana-server (schema " + std::to_string(version) + ")";
      return false;
    }
    // SQLite reports 0 for a file that never had a version set. Version 1 is not recorded here
    // because the next step writes 2 in the same transaction.
    if (version == 0) connection.exec(kSchema);
    if (version < 2) {
      connection.exec(kSchemaV2);
      connection.exec("PRAGMA user_version=2");
    }
    if (version < 3) {
      connection.exec(kSchemaV3);
      connection.exec("PRAGMA user_version=3");
    }
    connection.exec(kAppliedTransactionsSchema);
    transaction.commit();
    return true;
  } catch (const StoreError& e) {
    error = std::string("cannot prepare the database: ") + e.what();
    return false;
  }
}

}  // namespace

// --- opening and the pool ----------------------------------------------------------------

// A connection checked out of the pool for one call, returned on scope exit.
class SqliteStore::Lease {
 public:
  // Blocks without a time limit until a connection is idle. Take one Lease per call and hand
  // helpers the Connection, as revokeIn and currentNumber do: four calls each holding a connection
  // and waiting for a second would wait forever.
  explicit Lease(SqliteStore& store) : store_(store) {
    std::unique_lock lock(store_.poolMutex_);
    store_.poolReturned_.wait(lock, [&] { return !store_.idle_.empty(); });
    // Takes the connection returned last, whose page and statement caches are the most likely to
    // be warm.
    connection_ = std::move(store_.idle_.back());
    store_.idle_.pop_back();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  // Methods declare the Lease first, so it is destroyed last, after their statements are reset and
  // their transaction has ended. The next caller therefore gets a connection with nothing open on
  // it.
  ~Lease() {
    {
      std::lock_guard lock(store_.poolMutex_);
      store_.idle_.push_back(std::move(connection_));
    }
    // Notified after the mutex is released, so the woken caller does not run straight into a held
    // lock. One connection came back, so one waiter is enough.
    store_.poolReturned_.notify_one();
  }
  Connection* operator->() { return connection_.get(); }
  Connection& operator*() { return *connection_; }

 private:
  SqliteStore& store_;
  std::unique_ptr<Connection> connection_;
};

namespace {

// PRAGMA quick_check: "ok", or what is wrong (first line only).
std::string quickCheck(SqliteStore::Connection& connection) {
  // An exception becomes the returned text, so the caller has a single test: anything but "ok"
  // counts as damage.
  try {
    Statement check = connection.prepare("PRAGMA quick_check(1)");
    return check.step() ? check.text(0) : std::string("no answer");
  } catch (const StoreError& e) {
    return e.what();
  }
}

// 0 means that no schema was ever written, which is also what an empty file reports.
std::int64_t schemaVersion(SqliteStore::Connection& connection) {
  Statement query = connection.prepare("PRAGMA user_version");
  return query.step() ? query.integer(0) : 0;
}

// Checks the file through a read-only connection before anything writes to it, so a damaged
// or empty file is left exactly as it was found. True when the store may open it.
bool preflight(const std::filesystem::path& file, bool heldAccounts, const std::string& refusal,
               const std::string& restore, std::string& error) {
  sqlite3* db = nullptr;
  // Without the CREATE flag a missing file is an error here and is not made.
  const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  SqliteStore::Connection connection(db);  // closes db on every path
  // With a marker the message says that accounts were held; without one it only names the file.
  const std::string named = heldAccounts ? refusal : "refusing to start: the database " + file.string();
  if (rc != SQLITE_OK) {
    error = named + " cannot be opened (" + (db ? sqlite3_errmsg(db) : "out of memory") + ")" + restore;
    return false;
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (const std::string check = quickCheck(connection); check != "ok") {
    error = named + " is damaged (quick_check: " + check.substr(0, 200) + ")" + restore;
    return false;
  }
  try {
    // A zero-length file passes quick_check and reports version 0. Without a marker that is a
    // fresh start, and migrate() fills it. With a marker the accounts should be there, so the
    // store refuses to start on an empty database.
    if (heldAccounts && schemaVersion(connection) == 0) {
      error = refusal + " is empty" + restore;
      return false;
    }
  } catch (const StoreError& e) {
    error = named + " cannot be read (" + e.what() + ")" + restore;
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file, std::string& error,
                                               const std::filesystem::path& markerFile) {
  std::error_code ec;
  // The marker is a file beside the database that records that accounts once existed. An empty
  // path turns off the checks that depend on it.
  const bool heldAccounts = !markerFile.empty() && std::filesystem::exists(markerFile, ec);
  const std::string refusal = "refusing to start: this data folder held accounts (" + markerFile.string() +
                              ") but the database " + file.string();
  const std::string restore = "; restore it from a backup, or remove the marker file to start with no accounts";
  // Must come before the file is created below; otherwise a lost database would turn into an empty
  // one before the check.
  if (heldAccounts && !std::filesystem::exists(file, ec)) {
    error = refusal + " is missing" + restore;
    return nullptr;
  }
  // Create the file owner-only before SQLite does: it holds password hashes. The WAL and
  // shared-memory files inherit these permissions.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without O_EXCL an existing file is opened unchanged; the mode applies only to a file made by
  // this call.
  if (fd < 0) {
    error = "cannot create the database " + file.string();
    return nullptr;
  }
  ::close(fd);
  // Comes after the descriptor is closed: POSIX drops a process's locks on a file when any of its
  // descriptors for that file is closed, so closing it later could release SQLite's locks.
  if (!preflight(file, heldAccounts, refusal, restore, error)) return nullptr;
  // The constructor is not public, so std::make_unique cannot be used.
  std::unique_ptr<SqliteStore> store(new SqliteStore());
  for (int i = 0; i < kPoolSize; ++i) {
    auto connection = openConnection(file, error);
    if (!connection) {
      if (heldAccounts) error = refusal + " cannot be opened (" + error + ")" + restore;
      return nullptr;
    }
    // Only the first connection migrates, before the others are opened, so the rest start on the
    // finished schema. On a failure the partly filled store is destroyed and closes what it holds.
    if (i == 0 && !migrate(*connection, error)) return nullptr;
    store->idle_.push_back(std::move(connection));
  }
  // The file is set before accountMade() below can need it.
  store->marker_.setFile(markerFile);
  try {
    // holdsAccounts() takes a Lease, so it may run only once the pool has connections; on an empty
    // pool it would wait forever.
    const bool holds = store->holdsAccounts();
    // Catches a database with a valid schema but no accounts, which the version test in
    // preflight() lets through.
    if (heldAccounts && !holds) {
      error = refusal + " holds no account" + restore;
      return nullptr;
    }
    if (holds) store->marker_.accountMade();  // a folder from before the marker existed
  } catch (const StoreError& e) {
    error = "cannot read the database " + file.string() + ": " + e.what();
    return nullptr;
  }
  return store;
}

// No call may still be running, because its Lease would return a connection to a destroyed pool.
// The pool is empty when open() failed on the first connection. A failed checkpoint is ignored:
// the WAL stays beside the file and SQLite reads it at the next open.
SqliteStore::~SqliteStore() {
  // Fold the WAL back into the database so a stopped server leaves one small file.
  if (!idle_.empty()) sqlite3_exec(idle_.front()->handle(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

// --- identities ----------------------------------------------------------------------------

AccountLookup SqliteStore::accountForIdentity(const char* findSql, const char* insertSql, const std::string& identity,
                                              bool create, const std::string& newAccountId) {
  // findSql takes the identity as ?1 and yields the account id; insertSql takes the identity as ?1
  // and the account id as ?2. The first lookup runs without the write lock, so a login to an
  // existing account does not queue behind writers.
  Lease connection(*this);
  {
    // The block resets this SELECT before BEGIN IMMEDIATE. Left open, it would hold its old
    // snapshot, and taking the write lock would fail if another connection had written since.
    Statement find = connection->prepare(findSql);
    find.bind(1, identity);
    if (find.step()) return {find.text(0), false};
  }
  // An empty result tells the caller that the identity is unknown; nothing was written.
  if (!create) return {};
  WriteTransaction transaction(*connection);
  {
    // Another caller may have created it between the read above and the write lock.
    Statement find = connection->prepare(findSql);
    find.bind(1, identity);
    if (find.step()) return {find.text(0), false};
  }
  // The account row goes first because the identity row refers to it through a foreign key checked
  // at once. ?1 is used twice, so the display name starts out as the account id.
  connection->prepare("INSERT INTO accounts(account_id, display_name, created_at) VALUES(?1, ?1, ?2)")
      .bind(1, newAccountId)
      .bind(2, nowUnix())
      .run();
  connection->prepare(insertSql).bind(1, identity).bind(2, newAccountId).run();
  transaction.commit();
  // Called after the commit, so the marker does not claim an account that was rolled back. If the
  // process stops between the two, open() writes the marker at the next start.
  marker_.accountMade();
  return {newAccountId, true};
}

AccountLookup SqliteStore::accountForCustomId(const std::string& customId, bool create,
                                              const std::string& newAccountId) {
  return accountForIdentity("SELECT account_id FROM custom_ids WHERE custom_id = ?1",
                            "INSERT INTO custom_ids(custom_id, account_id) VALUES(?1, ?2)", customId, create,
                            newAccountId);
}

AccountLookup SqliteStore::accountForSocialUser(const std::string& socialUserId, bool create,
                                                const std::string& newAccountId) {
  return accountForIdentity("SELECT account_id FROM social_links WHERE social_user_id = ?1",
                            "INSERT INTO social_links(social_user_id, account_id) VALUES(?1, ?2)", socialUserId,
                            create, newAccountId);
}

bool SqliteStore::createEmailAccount(const std::string& accountId, const std::string& email,
                                     const std::string& passwordHash) {
  // False means that the email is taken, and nothing was written. An account id already in use is
  // not reported this way: it breaks the primary key and throws. Emails are compared byte for
  // byte, so spellings that differ only in case count as two.
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  {
    // Checked under the write lock, so of two registrations with the same email the second one
    // sees the first.
    Statement find = connection->prepare("SELECT 1 FROM email_credentials WHERE email = ?1");
    find.bind(1, email);
    if (find.step()) return false;
  }
  connection->prepare("INSERT INTO accounts(account_id, display_name, created_at) VALUES(?1, ?1, ?2)")
      .bind(1, accountId)
      .bind(2, nowUnix())
      .run();
  connection->prepare("INSERT INTO email_credentials(email, account_id, password_hash) VALUES(?1, ?2, ?3)")
      .bind(1, email)
      .bind(2, accountId)
      .bind(3, passwordHash)
      .run();
  transaction.commit();
  marker_.accountMade();
  return true;
}

std::optional<EmailCredential> SqliteStore::emailCredential(const std::string& email) {
  Lease connection(*this);
  Statement find = connection->prepare("SELECT account_id, password_hash FROM email_credentials WHERE email = ?1");
  find.bind(1, email);
  if (!find.step()) return std::nullopt;
  return EmailCredential{find.text(0), find.text(1)};
}

std::optional<std::string> SqliteStore::passwordHashOf(const std::string& accountId) {
  Lease connection(*this);
  Statement find = connection->prepare("SELECT password_hash FROM email_credentials WHERE account_id = ?1");
  find.bind(1, accountId);
  if (!find.step()) return std::nullopt;
  return find.text(0);
}

bool SqliteStore::replacePasswordHash(const std::string& accountId, const std::string& expectedHash,
                                      const std::string& newHash) {
  // A compare-and-swap: the UPDATE matches only while the stored hash is still expectedHash. If
  // two changes start from the same old hash, the second matches no row and returns false. An
  // account without an email credential also gives false.
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  {
    Statement update = connection->prepare(
        "UPDATE email_credentials SET password_hash = ?3 WHERE account_id = ?1 AND password_hash = ?2");
    update.bind(1, accountId).bind(2, expectedHash).bind(3, newHash).run();
    if (update.changes() != 1) return false;
  }
  // In the same transaction as the new hash, so a changed password cannot be stored while earlier
  // sessions and device tokens stay valid.
  revokeIn(*connection, accountId, true);
  transaction.commit();
  return true;
}

// --- sessions and devices ------------------------------------------------------------------

std::optional<std::int64_t> SqliteStore::tokenGeneration(const std::string& accountId) {
  // The number starts at 0 and is raised by revokeIn. No value means that the account does not
  // exist, which differs from generation 0.
  Lease connection(*this);
  Statement find = connection->prepare("SELECT token_generation FROM accounts WHERE account_id = ?1");
  find.bind(1, accountId);
  if (!find.step()) return std::nullopt;
  return find.integer(0);
}

std::optional<std::int64_t> SqliteStore::revokeIn(Connection& connection, const std::string& accountId,
                                                  bool alsoDevices) {
  // Runs inside the caller's write transaction, so it neither leases nor commits. The generation
  // is raised and read back under the same lock: an account at 4 returns 5, and no other writer
  // can move it in between. For an unknown account the UPDATE matches nothing and the result is
  // empty.
  connection.prepare("UPDATE accounts SET token_generation = token_generation + 1 WHERE account_id = ?1")
      .bind(1, accountId)
      .run();
  if (alsoDevices) connection.prepare("DELETE FROM device_tokens WHERE account_id = ?1").bind(1, accountId).run();
  Statement find = connection.prepare("SELECT token_generation FROM accounts WHERE account_id = ?1");
  find.bind(1, accountId);
  if (!find.step()) return std::nullopt;
  return find.integer(0);
}

std::optional<std::int64_t> SqliteStore::revokeSessions(const std::string& accountId, bool alsoDevices) {
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  const auto generation = revokeIn(*connection, accountId, alsoDevices);
  transaction.commit();
  return generation;
}

void SqliteStore::saveDeviceToken(const std::string& accountId, const std::string& deviceId,
                                  const std::string& tokenDigest, std::int64_t expiresAt) {
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  // One reading of the clock serves both the cleanup and the new row.
  const std::int64_t now = nowUnix();
  // A device has at most one token per account (a UNIQUE constraint), so the old row must go
  // before the insert, which would otherwise fail.
  connection->prepare("DELETE FROM device_tokens WHERE account_id = ?1 AND device_id = ?2")
      .bind(1, accountId)
      .bind(2, deviceId)
      .run();
  // Clears expired tokens of all accounts, not just this one. The test is the exact opposite of
  // the one in accountForDeviceToken: a token with expires_at 1000 works at 999 and is gone at
  // 1000.
  connection->prepare("DELETE FROM device_tokens WHERE expires_at <= ?1").bind(1, now).run();
  connection
      ->prepare(
          "INSERT INTO device_tokens(token_digest, account_id, device_id, created_at, last_used_at, expires_at) "
          "VALUES(?1, ?2, ?3, ?4, ?4, ?5)")
      .bind(1, tokenDigest)
      .bind(2, accountId)
      .bind(3, deviceId)
      .bind(4, now)
      .bind(5, expiresAt)
      .run();
  transaction.commit();
}

std::optional<std::string> SqliteStore::accountForDeviceToken(const std::string& tokenDigest, std::int64_t now) {
  Lease connection(*this);
  std::string accountId;
  {
    // The time comes from the caller, not from nowUnix(). The block ends this read before the
    // UPDATE below, which needs the write lock and a fresh snapshot.
    Statement find = connection->prepare(
        "SELECT account_id, last_used_at FROM device_tokens WHERE token_digest = ?1 AND expires_at > ?2");
    find.bind(1, tokenDigest).bind(2, now);
    if (!find.step()) return std::nullopt;
    accountId = find.text(0);
    // One write a minute at most per device: automatic logins stay reads.
    if (find.integer(1) + 60 > now) return accountId;
  }
  // Reached once 60 seconds have passed since the stored use. With last_used_at 1000, a login at
  // 1059 returns above without a write, and one at 1060 updates the row.
  connection->prepare("UPDATE device_tokens SET last_used_at = ?2 WHERE token_digest = ?1")
      .bind(1, tokenDigest)
      .bind(2, now)
      .run();
  return accountId;
}

std::vector<DeviceRecord> SqliteStore::devices(const std::string& accountId) {
  Lease connection(*this);
  // Expired rows stay in the table until the next saveDeviceToken, so they are filtered out here.
  // device_id settles the order of devices added in the same second.
  Statement query = connection->prepare(
      "SELECT device_id, created_at, last_used_at FROM device_tokens WHERE account_id = ?1 AND expires_at > ?2 "
      "ORDER BY created_at, device_id");
  query.bind(1, accountId).bind(2, nowUnix());
  std::vector<DeviceRecord> result;
  while (query.step()) result.push_back({query.text(0), query.integer(1), query.integer(2)});
  return result;
}

bool SqliteStore::removeDevice(const std::string& accountId, const std::string& deviceId) {
  Lease connection(*this);
  // A single statement commits by itself and needs no WriteTransaction. Only the device's token
  // goes; the account's token_generation stays as it is.
  Statement remove = connection->prepare("DELETE FROM device_tokens WHERE account_id = ?1 AND device_id = ?2");
  remove.bind(1, accountId).bind(2, deviceId).run();
  return remove.changes() > 0;
}

bool SqliteStore::holdsAccounts() {
  Lease connection(*this);
  Statement any = connection->prepare("SELECT 1 FROM accounts LIMIT 1");
  return any.step();
}

LinkOutcome SqliteStore::linkSocialUser(const std::string& socialUserId, const std::string& accountId, bool force) {
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  {
    // Tested first so that an unknown account yields an outcome; the insert below would otherwise
    // break the foreign key and throw.
    Statement exists = connection->prepare("SELECT 1 FROM accounts WHERE account_id = ?1");
    exists.bind(1, accountId);
    if (!exists.step()) return LinkOutcome::NoAccount;
  }
  {
    Statement owner = connection->prepare("SELECT account_id FROM social_links WHERE social_user_id = ?1");
    owner.bind(1, socialUserId);
    if (owner.step()) {
      // Comes before the force test, so repeating an existing link is no conflict and writes
      // nothing.
      if (owner.text(0) == accountId) return LinkOutcome::AlreadyLinked;
      if (!force) return LinkOutcome::TakenByOther;
    }
  }
  // Both columns are unique, so links on either side must go. With S linked to A and T linked to
  // B, forcing S onto B removes both rows and leaves S linked to B. force matters only when
  // another account holds the user; this account's own link to a different user is replaced either
  // way.
  connection->prepare("DELETE FROM social_links WHERE social_user_id = ?1 OR account_id = ?2")
      .bind(1, socialUserId)
      .bind(2, accountId)
      .run();
  connection->prepare("INSERT INTO social_links(social_user_id, account_id) VALUES(?1, ?2)")
      .bind(1, socialUserId)
      .bind(2, accountId)
      .run();
  transaction.commit();
  return LinkOutcome::Linked;
}

std::optional<std::string> SqliteStore::socialUserOf(const std::string& accountId) {
  Lease connection(*this);
  Statement find = connection->prepare("SELECT social_user_id FROM social_links WHERE account_id = ?1");
  find.bind(1, accountId);
  if (!find.step()) return std::nullopt;
  return find.text(0);
}

std::vector<std::string> SqliteStore::accountsOfSocialUsers(const std::vector<std::string>& socialUserIds) {
  Lease connection(*this);
  std::vector<std::string> accounts;
  // Users without a link are left out, so the result can be shorter than the input and positions
  // do not correspond. The Statement lives inside the loop because it must be reset before it can
  // be bound again.
  for (const auto& socialUserId : socialUserIds) {
    Statement find = connection->prepare("SELECT account_id FROM social_links WHERE social_user_id = ?1");
    find.bind(1, socialUserId);
    if (find.step()) accounts.push_back(find.text(0));
  }
  return accounts;
}

std::optional<AccountRecord> SqliteStore::account(const std::string& accountId) {
  Lease connection(*this);
  Statement find = connection->prepare("SELECT display_name, created_at FROM accounts WHERE account_id = ?1");
  find.bind(1, accountId);
  if (!find.step()) return std::nullopt;
  return AccountRecord{accountId, find.text(0), find.integer(1)};
}

bool SqliteStore::setDisplayName(const std::string& accountId, const std::string& displayName) {
  Lease connection(*this);
  Statement update = connection->prepare("UPDATE accounts SET display_name = ?2 WHERE account_id = ?1");
  update.bind(1, accountId).bind(2, displayName).run();
  // SQLite counts matched rows, so setting the name it already has still returns true; false means
  // that there is no such account.
  return update.changes() == 1;
}

// --- user data -----------------------------------------------------------------------------

std::vector<UserDataEntry> SqliteStore::userData(const std::string& accountId, bool includePrivate,
                                                 const std::vector<std::string>& keys) {
  Lease connection(*this);
  std::vector<UserDataEntry> entries;
  // Both queries below must select the same five columns in this order, as collect reads them by
  // position.
  const auto collect = [&](Statement& query) {
    while (query.step()) {
      const bool isPublic = query.integer(2) != 0;
      // A private entry is skipped silently, so to the caller it looks the same as a missing key.
      if (!isPublic && !includePrivate) continue;
      entries.push_back({query.text(0), query.text(1), isPublic ? DataPermission::Public : DataPermission::Private,
                         query.integer(3), query.integer(4)});
    }
  };
  // No keys means all of them. A single SELECT already sees one snapshot, so this branch needs no
  // transaction.
  if (keys.empty()) {
    Statement query = connection->prepare(
        "SELECT key, value, public, updated_at, version FROM user_data WHERE account_id = ?1 ORDER BY key");
    query.bind(1, accountId);
    collect(query);
    return entries;
  }
  // One snapshot for all asked keys.
  connection->exec("BEGIN");
  // The plain BEGIN is enough for reads: it fixes the snapshot at the first SELECT and takes no
  // write lock, so writers are not held up.
  try {
    for (const auto& key : keys) {
      Statement query = connection->prepare(
          "SELECT key, value, public, updated_at, version FROM user_data WHERE account_id = ?1 AND key = ?2");
      query.bind(1, accountId).bind(2, key);
      collect(query);
    }
    connection->exec("COMMIT");
  } catch (...) {
    // Called directly so that a failed ROLLBACK cannot replace the exception being rethrown.
    // Without it the connection would go back to the pool inside a transaction.
    sqlite3_exec(connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  // Gives the same key order as the branch without keys, and puts repeats side by side for the
  // removal below. Asking for b, a, b collects b, a, b, sorts to a, b, b and returns a, b.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  entries.erase(std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
                entries.end());
  return entries;
}

DataUpdateResult SqliteStore::updateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                             std::size_t maxKeys, const std::vector<ExpectedVersion>& expected) {
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  // The versions are compared under the write lock, so no other writer can slip in between.
  DataUpdateResult result;
  // A missing key counts as version 0, so expecting 0 means that the key must not exist yet. The
  // loop goes on after a mismatch, so the caller gets the full list of conflicting keys.
  for (const auto& want : expected) {
    Statement find = connection->prepare("SELECT version FROM user_data WHERE account_id = ?1 AND key = ?2");
    find.bind(1, accountId).bind(2, want.key);
    const std::int64_t current = find.step() ? find.integer(0) : 0;
    if (current != want.expectedVersion) result.conflicts.push_back(want.key);
  }
  if (!result.conflicts.empty()) {
    result.outcome = DataUpdate::Conflict;
    return result;  // rolled back
  }
  const std::int64_t now = nowUnix();
  // A new key starts at version 1 and each overwrite adds 1. Unlike writeValue, this also
  // overwrites the public flag. An unknown account breaks the foreign key and throws.
  for (const auto& entry : entries) {
    connection
        ->prepare(
            "INSERT INTO user_data(account_id, key, value, public, updated_at, version) VALUES(?1, ?2, ?3, ?4, ?5, 1) "
            "ON CONFLICT(account_id, key) DO UPDATE SET value = excluded.value, public = excluded.public, "
            "updated_at = excluded.updated_at, version = user_data.version + 1")
        .bind(1, accountId)
        .bind(2, entry.key)
        .bind(3, entry.value)
        .bind(4, std::int64_t{entry.permission == DataPermission::Public ? 1 : 0})
        .bind(5, now)
        .run();
  }
  {
    // Counted after the writes, so that overwriting existing keys does not count against the
    // limit. With maxKeys 10 and 10 keys held, an overwrite still gives 10 and passes, while one
    // new key gives 11 and the whole update is undone.
    Statement count = connection->prepare("SELECT count(*) FROM user_data WHERE account_id = ?1");
    count.bind(1, accountId);
    if (!count.step() || static_cast<std::size_t>(count.integer(0)) > maxKeys) {
      result.outcome = DataUpdate::LimitReached;
      return result;  // rolled back
    }
  }
  // Read back before the commit, so these are the versions this update produced and not those of a
  // later writer.
  for (const auto& entry : entries) {
    Statement find = connection->prepare("SELECT version FROM user_data WHERE account_id = ?1 AND key = ?2");
    find.bind(1, accountId).bind(2, entry.key);
    if (find.step()) result.versions.emplace_back(entry.key, find.integer(0));
  }
  transaction.commit();
  return result;
}

namespace {

// Accepts a whole decimal std::int64_t and nothing else: "42" and "-7" parse, while "", "+7", "
// 7", "7.5" and numbers out of range give no value.
std::optional<std::int64_t> integerOf(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12abc" would yield 12 without the
  // comparison of end.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The number under the booking's key now, inside the caller's write transaction.
IntegerChangeResult currentNumber(SqliteStore::Connection& connection, const Booking& booking) {
  Statement find = connection.prepare("SELECT value FROM user_data WHERE account_id = ?1 AND key = ?2");
  find.bind(1, booking.accountId).bind(2, booking.key);
  // Changed here means that there is a number to work with, not that something was written. A
  // missing key counts as 0 if the booking may create it.
  if (!find.step()) return {booking.createMissing ? IntegerChange::Changed : IntegerChange::Missing, 0};
  const auto value = integerOf(find.text(0));
  return value ? IntegerChangeResult{IntegerChange::Changed, *value} : IntegerChangeResult{IntegerChange::NotInteger, 0};
}

void writeValue(SqliteStore::Connection& connection, const std::string& accountId, const UserDataEntry& entry,
                std::int64_t now) {
  // On an existing key the public flag stays as it was; the entry's permission applies only when
  // the key is created. Call it inside a write transaction, as book() does, so that the value and
  // its ledger row are stored together.
  connection
      .prepare(
          "INSERT INTO user_data(account_id, key, value, public, updated_at, version) VALUES(?1, ?2, ?3, ?4, ?5, 1) "
          "ON CONFLICT(account_id, key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
          "version = user_data.version + 1")
      .bind(1, accountId)
      .bind(2, entry.key)
      .bind(3, entry.value)
      .bind(4, std::int64_t{entry.permission == DataPermission::Public ? 1 : 0})
      .bind(5, now)
      .run();
}

}  // namespace

IntegerChangeResult SqliteStore::book(const Booking& booking) {
  Lease connection(*this);
  // The write lock is taken before the reads, so no other writer can slip in between.
  WriteTransaction transaction(*connection);
  // Comes before the version checks: a repeated booking whose first run raised those versions
  // would otherwise report Conflict and not AlreadyApplied.
  if (!booking.onceKey.empty()) {
    Statement seen =
        connection->prepare("SELECT 1 FROM applied_transactions WHERE account_id = ?1 AND transaction_id = ?2");
    seen.bind(1, booking.accountId).bind(2, booking.onceKey);
    if (seen.step()) {
      // The value returned is the present number, which later bookings may have moved, not the one
      // right after the first run. It is 0 if the key is missing or holds no number.
      const auto now = currentNumber(*connection, booking);
      return {IntegerChange::AlreadyApplied, now.value};
    }
  }
  // Stops at the first mismatch, unlike updateUserData, which collects them. A missing key again
  // counts as version 0.
  for (const auto& want : booking.expected) {
    Statement find = connection->prepare("SELECT version FROM user_data WHERE account_id = ?1 AND key = ?2");
    find.bind(1, booking.accountId).bind(2, want.key);
    if ((find.step() ? find.integer(0) : 0) != want.expectedVersion) return {IntegerChange::Conflict, 0};
  }
  const auto current = currentNumber(*connection, booking);
  if (current.outcome != IntegerChange::Changed) return current;
  std::int64_t result = 0;
  // The range is tested only if the sum did not overflow, and both bounds are allowed values. With
  // 30 stored, amount -50 and minValue 0 the sum is -20, so the booking is refused and the
  // unchanged 30 is returned.
  if (__builtin_add_overflow(current.value, booking.amount, &result) || result < booking.minValue ||
      result > booking.maxValue) {
    return {IntegerChange::OutOfRange, current.value};
  }
  const std::int64_t now = nowUnix();
  writeValue(*connection, booking.accountId, {booking.key, std::to_string(result), DataPermission::Public}, now);
  // Plain values stored along with the booking: their versions rise, but they get no ledger row.
  for (const auto& entry : booking.values) writeValue(*connection, booking.accountId, entry, now);
  // Reason, reference and time are shared by the rows of one booking, so ledgerOf can find them
  // together. With 100 stored and amount -30, the row holds -30 and a balance after of 70.
  const auto ledgerRow = [&](const std::string& key, std::int64_t amount, std::int64_t after) {
    connection
        ->prepare(
            "INSERT INTO ledger (account_id, key, reason, reference, amount, balance_after, booked_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, booking.accountId)
        .bind(2, key)
        .bind(3, booking.reason)
        .bind(4, booking.reference)
        .bind(5, amount)
        .bind(6, after)
        .bind(7, now)
        .run();
  };
  ledgerRow(booking.key, booking.amount, result);
  // Counters see the writes made earlier in this transaction: one at 5 listed twice with +2 and +3
  // goes to 7 and then 10. The booking's minValue and maxValue do not apply to them; only overflow
  // is checked.
  for (const auto& [key, delta] : booking.counters) {
    Booking counter = booking;
    counter.key = key;
    // A counter that does not exist yet starts at 0, whatever the booking says about its main key.
    // Missing is therefore ruled out below, and the only failures left are a value that is no
    // integer and an overflow.
    counter.createMissing = true;
    const auto before = currentNumber(*connection, counter);
    std::int64_t after = 0;
    if (before.outcome != IntegerChange::Changed || __builtin_add_overflow(before.value, delta, &after)) {
      return {before.outcome == IntegerChange::Changed ? IntegerChange::OutOfRange : before.outcome, 0};  // rolled back
    }
    writeValue(*connection, booking.accountId, {key, std::to_string(after), DataPermission::Public}, now);
    ledgerRow(key, delta, after);
  }
  // Stored in the same transaction as the change, so neither exists without the other. A refused
  // booking returns earlier and leaves no id, so the same onceKey can be tried again.
  if (!booking.onceKey.empty()) {
    connection
        ->prepare(
            "INSERT INTO applied_transactions (account_id, transaction_id, amount, applied_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, booking.accountId)
        .bind(2, booking.onceKey)
        .bind(3, booking.amount)
        .bind(4, now)
        .run();
  }
  transaction.commit();
  return {IntegerChange::Changed, result};
}

std::vector<LedgerRow> SqliteStore::ledger(const std::string& accountId, const std::string& key) {
  Lease connection(*this);
  // seq rises with each insert, so this is booking order even for rows of the same second.
  Statement query = connection->prepare(
      "SELECT seq, reason, reference, amount, balance_after, booked_at FROM ledger "
      "WHERE account_id = ?1 AND key = ?2 ORDER BY seq");
  query.bind(1, accountId).bind(2, key);
  std::vector<LedgerRow> rows;
  while (query.step()) {
    rows.push_back({query.integer(0), accountId, key, query.text(1), query.text(2), query.integer(3), query.integer(4),
                    query.integer(5)});
  }
  return rows;
}

std::vector<LedgerRow> SqliteStore::ledgerOf(const std::string& reference) {
  Lease connection(*this);
  // Spans accounts and keys: a booking with two counters shows up as three rows under its
  // reference.
  Statement query = connection->prepare(
      "SELECT seq, account_id, key, reason, amount, balance_after, booked_at FROM ledger WHERE reference = ?1 ORDER BY seq");
  query.bind(1, reference);
  std::vector<LedgerRow> rows;
  while (query.step()) {
    rows.push_back({query.integer(0), query.text(1), query.text(2), query.text(3), reference, query.integer(4),
                    query.integer(5), query.integer(6)});
  }
  return rows;
}

std::vector<BooksDifference> SqliteStore::auditBooks(const std::string& key, std::size_t limit) {
  // The books agree when the stored number equals both the sum of the amounts and the balance of
  // the newest row. Rows of +100 and +20 match a stored 120; if updateUserData then sets 150
  // without a ledger row, the account is reported.
  Lease connection(*this);
  // Every account holding the key or a ledger row of it, with the sum and the last balance.
  Statement query = connection->prepare(
      "SELECT a.account_id, d.value, coalesce(l.total, 0), coalesce(l.last, 0), coalesce(l.rows, 0) "
      "FROM accounts a LEFT JOIN user_data d ON d.account_id = a.account_id AND d.key = ?1 "
      "LEFT JOIN (SELECT account_id, sum(amount) AS total, count(*) AS rows, "
      "  (SELECT balance_after FROM ledger m WHERE m.account_id = g.account_id AND m.key = ?1 "
      "   ORDER BY seq DESC LIMIT 1) AS last "
      "  FROM ledger g WHERE key = ?1 GROUP BY account_id) l ON l.account_id = a.account_id "
      "WHERE d.value IS NOT NULL OR l.rows IS NOT NULL ORDER BY a.account_id");
  query.bind(1, key);
  std::vector<BooksDifference> found;
  // The limit counts differences found, not accounts examined.
  while (query.step() && found.size() < limit) {
    BooksDifference row{query.text(0), key, query.text(1), query.integer(2), query.integer(3), query.integer(4)};
    const auto stored = integerOf(row.stored);
    // Ledger rows without a stored value read as empty text, which is no number and so a
    // difference. A stored value without rows is compared with 0, so "0" agrees and "5" is
    // reported.
    if (!stored || *stored != row.ledgerSum || *stored != row.lastBalance) found.push_back(std::move(row));
  }
  return found;
}

std::vector<std::string> SqliteStore::unsettled(const std::string& openReason,
                                                const std::vector<std::string>& closeReasons) {
  Lease connection(*this);
  Statement query = connection->prepare(
      "SELECT reference, account_id FROM ledger WHERE reason = ?1 AND reference <> '' ORDER BY seq");
  query.bind(1, openReason);
  // Collected first, so the scan has finished before the lookups below begin.
  std::vector<std::pair<std::string, std::string>> opened;
  while (query.step()) opened.emplace_back(query.text(0), query.text(1));
  std::vector<std::string> result;
  for (const auto& [reference, accountId] : opened) {
    // Lists a reference once, even if several accounts or rows opened it.
    if (std::find(result.begin(), result.end(), reference) != result.end()) continue;
    bool closed = false;
    // A closing row must match the account as well as the reference. If R was opened for A and B
    // but closed only for A, the row of A is skipped and the one of B puts R in the result. One
    // closing row settles repeated openings by the same account.
    for (const auto& reason : closeReasons) {
      Statement close = connection->prepare(
          "SELECT 1 FROM ledger WHERE reference = ?1 AND account_id = ?2 AND reason = ?3 LIMIT 1");
      close.bind(1, reference).bind(2, accountId).bind(3, reason);
      if (close.step()) closed = true;
    }
    if (!closed) result.push_back(reference);
  }
  return result;
}

// --- friends -------------------------------------------------------------------------------

std::vector<FriendRecord> SqliteStore::friends(const std::string& accountId) {
  Lease connection(*this);
  // The name comes from the friend's account at the time of the call, so a rename shows up without
  // touching the friends table.
  Statement query = connection->prepare(
      "SELECT f.friend_id, a.display_name FROM friends f JOIN accounts a ON a.account_id = f.friend_id "
      "WHERE f.account_id = ?1 ORDER BY f.added_seq");
  query.bind(1, accountId);
  std::vector<FriendRecord> result;
  while (query.step()) result.push_back({query.text(0), query.text(1)});
  return result;
}

FriendChange SqliteStore::addFriend(const std::string& accountId, const std::string& friendId,
                                    std::size_t maxFriends) {
  Lease connection(*this);
  WriteTransaction transaction(*connection);
  {
    // Turns an unknown friend into an outcome; the foreign key on friend_id would otherwise throw
    // at the insert.
    Statement exists = connection->prepare("SELECT 1 FROM accounts WHERE account_id = ?1");
    exists.bind(1, friendId);
    if (!exists.step()) return FriendChange::NoSuchAccount;
  }
  {
    // Comes before the limit, so adding an existing friend to a full list gives Unchanged and not
    // LimitReached.
    Statement present = connection->prepare("SELECT 1 FROM friends WHERE account_id = ?1 AND friend_id = ?2");
    present.bind(1, accountId).bind(2, friendId);
    if (present.step()) return FriendChange::Unchanged;
  }
  std::int64_t count = 0;
  std::int64_t nextSeq = 0;
  {
    // The next number follows the highest one, not the count, so removals do not disturb the
    // order: with 1, 2 and 5 left there are three friends and the next gets 6. An empty list
    // starts at 1. The write lock keeps two adds from getting the same number.
    Statement stats = connection->prepare(
        "SELECT count(*), coalesce(max(added_seq), 0) + 1 FROM friends WHERE account_id = ?1");
    stats.bind(1, accountId);
    if (stats.step()) {
      count = stats.integer(0);
      nextSeq = stats.integer(1);
    }
  }
  // Tested before the insert, so a list already holding maxFriends entries is full.
  if (static_cast<std::size_t>(count) >= maxFriends) return FriendChange::LimitReached;
  // Only this direction is stored; the friend's own list does not change.
  connection->prepare("INSERT INTO friends(account_id, friend_id, added_seq) VALUES(?1, ?2, ?3)")
      .bind(1, accountId)
      .bind(2, friendId)
      .bind(3, nextSeq)
      .run();
  transaction.commit();
  return FriendChange::Done;
}

FriendChange SqliteStore::removeFriend(const std::string& accountId, const std::string& friendId) {
  Lease connection(*this);
  // Removes one direction only, as addFriend stores one. The primary key allows at most one
  // matching row, and Unchanged means that there was none.
  Statement remove = connection->prepare("DELETE FROM friends WHERE account_id = ?1 AND friend_id = ?2");
  remove.bind(1, accountId).bind(2, friendId).run();
  return remove.changes() == 1 ? FriendChange::Done : FriendChange::Unchanged;
}

}  // namespace quorvana::server
