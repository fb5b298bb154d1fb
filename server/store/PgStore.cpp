/*
 * Keeps accounts, their sign-in identities, sessions, user data, ledger and friend lists in
 * PostgreSQL. open() builds the connection pool, checks and migrates the database, and compares it
 * with the marker file before a store is handed out. After that a method borrows a connection for
 * its own duration, and where several writes belong together it runs them in a Transaction, which
 * an early return rolls back. updateUserData(), book() and addFriend() lock the owner's accounts
 * row, so they take turns per account. book() changes a number together with its ledger row.
 */
#include "server/store/PgStore.h"

#include <algorithm>
#include <charconv>
#include <chrono>

#include "server/log/Log.h"
#include "server/store/AccountsMarker.h"
#include "server/store/DbUrl.h"
#include "server/store/PgSchema.h"

// Sections: schema; opening and the start checks; identities; sessions and devices; user data;
// friends.

namespace quorvana::server {

using pg::Isolation;
using pg::Param;
using pg::Transaction;

namespace {

// Text that is sorted (user-data keys) compares bytewise, as on SQLite, whatever the database's
// collation.
const char* const kSchemaV1 = R"sql(
CREATE TABLE accounts (
  account_id       TEXT PRIMARY KEY,
  display_name     TEXT NOT NULL,
  created_at       BIGINT NOT NULL,
  token_generation BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE custom_ids (
  custom_id  TEXT PRIMARY KEY,
  account_id TEXT NOT NULL REFERENCES accounts(account_id)
);
CREATE TABLE email_credentials (
  email         TEXT PRIMARY KEY,
  account_id    TEXT NOT NULL UNIQUE REFERENCES accounts(account_id),
  password_hash TEXT NOT NULL
);
CREATE TABLE social_links (
  social_user_id TEXT PRIMARY KEY,
  account_id     TEXT NOT NULL UNIQUE REFERENCES accounts(account_id)
);
CREATE TABLE user_data (
  account_id TEXT NOT NULL REFERENCES accounts(account_id),
  key        TEXT COLLATE "C" NOT NULL,
  value      TEXT NOT NULL,
  public     BOOLEAN NOT NULL,
  updated_at BIGINT NOT NULL,
  version    BIGINT NOT NULL DEFAULT 1,
  PRIMARY KEY (account_id, key)
);
CREATE TABLE friends (
  account_id TEXT NOT NULL REFERENCES accounts(account_id),
  friend_id  TEXT NOT NULL REFERENCES accounts(account_id),
  added_seq  BIGINT NOT NULL,
  PRIMARY KEY (account_id, friend_id)
);
CREATE TABLE device_tokens (
  token_digest TEXT PRIMARY KEY,
  account_id   TEXT NOT NULL REFERENCES accounts(account_id),
  device_id    TEXT NOT NULL,
  created_at   BIGINT NOT NULL,
  last_used_at BIGINT NOT NULL,
  expires_at   BIGINT NOT NULL,
  UNIQUE (account_id, device_id)
);
CREATE INDEX device_tokens_expiry ON device_tokens (expires_at);
CREATE TABLE applied_transactions (
  account_id     TEXT NOT NULL REFERENCES accounts(account_id),
  transaction_id TEXT NOT NULL,
  amount         BIGINT NOT NULL,
  applied_at     BIGINT NOT NULL,
  PRIMARY KEY (account_id, transaction_id)
);
)sql";

// The ledger: every booked change of a number (the coins above all) is a row with its reason,
// what it belongs to and the balance after; the coins an account held before are its opening
// row, so its books add up from the start.
const char* const kSchemaV2 = R"sql(
CREATE TABLE ledger (
  seq           BIGSERIAL PRIMARY KEY,
  account_id    TEXT NOT NULL REFERENCES accounts(account_id),
  key           TEXT NOT NULL COLLATE "C",
  reason        TEXT NOT NULL,
  reference     TEXT NOT NULL COLLATE "C",
  amount        BIGINT NOT NULL,
  balance_after BIGINT NOT NULL,
  booked_at     BIGINT NOT NULL
);
CREATE INDEX ledger_by_account ON ledger (account_id, key, seq);
CREATE INDEX ledger_by_reference ON ledger (reference, reason);
INSERT INTO ledger (account_id, key, reason, reference, amount, balance_after, booked_at)
  SELECT account_id, key, 'opening', '', value::BIGINT, value::BIGINT, updated_at
  FROM user_data WHERE key = 'Coins' AND value ~ '^-?[0-9]{1,18}$' ORDER BY account_id;
)sql";

// Each entry turns schema version i into i + 1; a later change of the tables is a new entry.
const std::vector<const char*> kMigrations = {kSchemaV1, kSchemaV2};

std::int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The decimal integer of `text`, or nullopt when it is not exactly one.
std::optional<std::int64_t> parseInteger(const std::string& text) {
  std::int64_t value = 0;
  // from_chars takes a leading minus but neither a plus sign nor spaces, and reports a number too
  // large for 64 bits through ec. The comparison of end with the end of the text rejects
  // leftovers: "12a" parses as 12 but stops at the "a", so it is no integer here.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Why a folder that held accounts does not start on the database `shownUrl`.
std::string lostAccounts(const std::string& shownUrl, const char* what) {
  return "refusing to start: this data folder held accounts on PostgreSQL but the database " + shownUrl + " " +
         what + "; restore it from a backup (pg_restore), or remove the marker file to start with no accounts";
}

// The start checks beyond the schema: what is refused, and what is only worth a warning.
bool checkDatabase(pg::Connection& connection, bool heldAccounts, bool allowNotDurable, const std::string& shownUrl,
                   std::string& error) {
  // Version 0 means the store was never migrated here, which contradicts a marker saying that
  // accounts existed. The check has to come before the migration, which would create the tables
  // and record a version, and so hide that the database was empty.
  if (heldAccounts && pg::schemaVersion(connection, "store") == 0) {
    error = lostAccounts(shownUrl, "is empty");
    return false;
  }
  if (connection.query("SHOW fsync").text(0, 0) != "on") {
    if (!allowNotDurable) {
      error = "refusing to start: the database " + shownUrl +
              " runs with fsync off, so a crash of its machine may lose acknowledged writes; turn fsync on, or "
              "start with --allow-not-durable for a throwaway database";
      return false;
    }
    logLine(LogLevel::Warn, "store_not_durable",
            {{"database", shownUrl}, {"detail", "fsync is off: a crash of the database machine may lose writes"}});
  }
  return true;
}

// After the migration every table of the schema must be there: a database whose version row
// survived a dropped table (a partial restore) is refused, not half used.
bool checkTables(pg::Connection& connection, std::string& error) {
  // One round trip for all tables: the first in this list that is not there.
  const auto missing = connection.query(
      "SELECT name FROM unnest(ARRAY['accounts', 'custom_ids', 'email_credentials', 'social_links', 'user_data', "
      "'friends', 'device_tokens', 'applied_transactions', 'ledger']) WITH ORDINALITY AS tables(name, position) "
      "WHERE to_regclass(name) IS NULL ORDER BY position LIMIT 1");
  // The list of names in the query is kept by hand: a migration that adds a table must add its
  // name there too, or a database that lost that table would still start.
  if (missing.empty()) return true;
  error = "refusing to start: the database's schema is incomplete (no table " + missing.text(0, 0) +
          "); restore it from a backup (pg_restore)";
  return false;
}

// The text in the first column of the first row `sql` finds; nullopt when it finds none.
std::optional<std::string> firstText(pg::Connection& connection, const char* sql, const std::vector<Param>& params) {
  // The statement text is passed on as a pointer, and a connection remembers its prepared
  // statements by pointer, so `sql` must be a string literal and not a buffer built for the call.
  const auto found = connection.query(sql, params);
  if (found.empty()) return std::nullopt;
  return found.text(0, 0);
}

}  // namespace

// --- opening and the start checks ----------------------------------------------------------

std::unique_ptr<PgStore> PgStore::open(const std::string& url, const StoreOptions& options, std::string& error,
                                       const std::filesystem::path& markerFile) {
  // The messages below quote this masked form, because the full URL may carry the password.
  const std::string shownUrl = maskedDbUrl(url);
  // With no connections the pool would still open, but the first Lease would wait forever for one
  // to come back.
  if (options.poolSize < 1) {
    error = "the database pool needs at least one connection";
    return nullptr;
  }
  std::error_code ec;
  // Looked up before anything touches the marker, so it tells what was known from earlier runs and
  // not what this start is about to report.
  const bool heldAccounts = !markerFile.empty() && std::filesystem::exists(markerFile, ec);
  std::unique_ptr<PgStore> store(new PgStore());
  store->pool_ = pg::Pool::open(url, options.poolSize, error);
  if (!store->pool_) return nullptr;
  try {
    // This lease must end with the block: holdsAccounts() further down takes one of its own, and
    // with a pool of one connection it would otherwise wait for the connection held here.
    pg::Pool::Lease connection(*store->pool_);
    // The order matters: checkDatabase() must see the schema as it was found, migrate() then
    // builds or upgrades it, and only after that can checkTables() expect the tables to be there.
    if (!checkDatabase(*connection, heldAccounts, options.allowNotDurable, shownUrl, error)) return nullptr;
    if (!pg::migrate(*connection, "store", kMigrations, error)) return nullptr;
    if (!checkTables(*connection, error)) return nullptr;
  } catch (const StoreError& e) {
    error = "cannot check the database " + shownUrl + ": " + e.what();
    return nullptr;
  }
  store->marker_.setFile(markerFile);
  try {
    const bool holds = store->holdsAccounts();
    // Catches what the version check cannot: a schema that is present and migrated but whose
    // accounts table has no rows, as after restoring only the table definitions.
    if (heldAccounts && !holds) {
      error = lostAccounts(shownUrl, "holds no account");
      return nullptr;
    }
    // Accounts that were in the database before this start are reported to the marker now;
    // otherwise it would hear of accounts only when the next one is created.
    if (holds) store->marker_.accountMade();
  } catch (const StoreError& e) {
    error = "cannot read the database " + shownUrl + ": " + e.what();
    return nullptr;
  }
  return store;
}

// --- identities ----------------------------------------------------------------------------

AccountLookup PgStore::accountForIdentity(const char* findSql, const char* insertSql, const std::string& identity,
                                          bool create, const std::string& newAccountId) {
  pg::Pool::Lease connection(*pool_);
  // The usual case, an identity that is already known, ends here with one read and no transaction.
  // The false says that the account was not created by this call.
  if (auto found = firstText(*connection, findSql, {identity})) return {std::move(*found), false};
  if (!create) return {};
  {
    // A racing creator of the same identity makes the insert wait for its end; if it committed,
    // nothing is inserted and its account is read below.
    Transaction transaction(*connection, Isolation::ReadCommitted);
    // The accounts row goes first because the identity row refers to it by foreign key. The
    // account id, passed as $1 for two columns, also serves as the first display name until
    // setDisplayName() changes it.
    connection->query("INSERT INTO accounts (account_id, display_name, created_at) VALUES ($1, $1, $2)",
                      {newAccountId, nowUnix()});
    // Both insert statements end in ON CONFLICT DO NOTHING, so a lost race shows as 0 affected
    // rows and not as an error. Leaving the block without commit() then takes back the accounts
    // row inserted just before, and no account without an identity stays behind.
    if (connection->query(insertSql, {identity, newAccountId}).affected() == 1) {
      transaction.commit();
      // Told only after the commit, so the marker never hears of an account that was rolled back.
      marker_.accountMade();
      return {newAccountId, true};
    }
  }
  // Reached only when another caller won the race. Its row is committed by now, so both callers
  // end up with the same account: if A and B ask for one new custom id and A commits first, B gets
  // A's account id and false.
  auto found = firstText(*connection, findSql, {identity});
  if (!found) throw StoreError("postgresql: an identity vanished while it was being made");
  return {std::move(*found), false};
}

AccountLookup PgStore::accountForCustomId(const std::string& customId, bool create, const std::string& newAccountId) {
  return accountForIdentity("SELECT account_id FROM custom_ids WHERE custom_id = $1",
                            "INSERT INTO custom_ids (custom_id, account_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
                            customId, create, newAccountId);
}

AccountLookup PgStore::accountForSocialUser(const std::string& socialUserId, bool create,
                                            const std::string& newAccountId) {
  return accountForIdentity(
      "SELECT account_id FROM social_links WHERE social_user_id = $1",
      "INSERT INTO social_links (social_user_id, account_id) VALUES ($1, $2) ON CONFLICT DO NOTHING", socialUserId,
      create, newAccountId);
}

bool PgStore::createEmailAccount(const std::string& accountId, const std::string& email,
                                 const std::string& passwordHash) {
  pg::Pool::Lease connection(*pool_);
  // Declared after the lease and therefore destroyed before it, so the rollback is sent while the
  // connection is still held and not after another thread may have taken it. Keep this order
  // wherever the two appear together.
  Transaction transaction(*connection, Isolation::ReadCommitted);
  connection->query("INSERT INTO accounts (account_id, display_name, created_at) VALUES ($1, $1, $2)",
                    {accountId, nowUnix()});
  // Only a clash on the email is turned into "nothing inserted". Another clash, such as an account
  // that already has credentials, still raises an error, so false means just one thing: the email
  // is taken.
  const auto inserted = connection->query(
      "INSERT INTO email_credentials (email, account_id, password_hash) VALUES ($1, $2, $3) "
      "ON CONFLICT (email) DO NOTHING",
      {email, accountId, passwordHash});
  if (inserted.affected() != 1) return false;  // taken: the account is rolled back with it
  transaction.commit();
  marker_.accountMade();
  return true;
}

std::optional<EmailCredential> PgStore::emailCredential(const std::string& email) {
  pg::Pool::Lease connection(*pool_);
  const auto found = connection->query("SELECT account_id, password_hash FROM email_credentials WHERE email = $1",
                                       {email});
  if (found.empty()) return std::nullopt;
  return EmailCredential{found.text(0, 0), found.text(0, 1)};
}

std::optional<std::string> PgStore::passwordHashOf(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  // At most one row can match, since account_id is unique in email_credentials. An account without
  // email credentials gives nullopt, the same as an unknown account.
  return firstText(*connection, "SELECT password_hash FROM email_credentials WHERE account_id = $1", {accountId});
}

bool PgStore::replacePasswordHash(const std::string& accountId, const std::string& expectedHash,
                                  const std::string& newHash) {
  pg::Pool::Lease connection(*pool_);
  // Works as a compare-and-swap: the new hash is stored only while the stored one still equals
  // expectedHash. False means that the account has no email credentials or that its hash has
  // changed since the caller read it, and then nothing else is touched.
  Transaction transaction(*connection, Isolation::ReadCommitted);
  // The row lock of the UPDATE makes a concurrent second use see the new hash and match nothing.
  if (connection
          ->query("UPDATE email_credentials SET password_hash = $3 WHERE account_id = $1 AND password_hash = $2",
                  {accountId, expectedHash, newHash})
          .affected() != 1) {
    return false;
  }
  // The new hash, the raised generation and the removed device tokens become visible in one
  // commit. Split up, a failure in between could leave a changed password while the old generation
  // and device tokens still stood.
  connection->query("UPDATE accounts SET token_generation = token_generation + 1 WHERE account_id = $1",
                    {accountId});
  connection->query("DELETE FROM device_tokens WHERE account_id = $1", {accountId});
  transaction.commit();
  return true;
}

LinkOutcome PgStore::linkSocialUser(const std::string& socialUserId, const std::string& accountId, bool force) {
  // Reads two mappings and rewrites both: serializable, run again when PostgreSQL aborts it.
  return pg::retrying([&] {
    // Lease and transaction live inside the retried function, so both are gone before retrying()
    // sleeps: the aborted transaction is rolled back and the connection serves others during the
    // pause. The commit is inside as well, because PostgreSQL may report a serialization failure
    // only there.
    pg::Pool::Lease connection(*pool_);
    Transaction transaction(*connection, Isolation::Serializable);
    if (connection->query("SELECT 1 FROM accounts WHERE account_id = $1", {accountId}).empty()) {
      return LinkOutcome::NoAccount;
    }
    const auto owner = connection->query("SELECT account_id FROM social_links WHERE social_user_id = $1",
                                         {socialUserId});
    if (!owner.empty()) {
      if (owner.text(0, 0) == accountId) return LinkOutcome::AlreadyLinked;
      // `force` matters only for a social id that belongs to another account. An earlier link of
      // this account to a different social id is replaced either way by the DELETE below.
      if (!force) return LinkOutcome::TakenByOther;
    }
    // Both columns are unique, so the old link of each side has to go before the new one fits.
    // With S1 linked to A and S2 to B, forcing S1 onto B removes both rows and inserts S1 with B;
    // A is left without a link and S2 is free.
    connection->query("DELETE FROM social_links WHERE social_user_id = $1 OR account_id = $2",
                      {socialUserId, accountId});
    connection->query("INSERT INTO social_links (social_user_id, account_id) VALUES ($1, $2)",
                      {socialUserId, accountId});
    transaction.commit();
    return LinkOutcome::Linked;
  });
}

std::optional<std::string> PgStore::socialUserOf(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  return firstText(*connection, "SELECT social_user_id FROM social_links WHERE account_id = $1", {accountId});
}

std::vector<std::string> PgStore::accountsOfSocialUsers(const std::vector<std::string>& socialUserIds) {
  pg::Pool::Lease connection(*pool_);
  std::vector<std::string> accounts;
  for (const auto& socialUserId : socialUserIds) {
    // Ids without a link are skipped, so the result may be shorter than the input and cannot be
    // matched to it by position. It keeps the input's order, and an id given twice yields its
    // account twice.
    if (auto account = firstText(*connection, "SELECT account_id FROM social_links WHERE social_user_id = $1",
                                 {socialUserId})) {
      accounts.push_back(std::move(*account));
    }
  }
  return accounts;
}

std::optional<AccountRecord> PgStore::account(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  const auto found = connection->query("SELECT display_name, created_at FROM accounts WHERE account_id = $1",
                                       {accountId});
  if (found.empty()) return std::nullopt;
  return AccountRecord{accountId, found.text(0, 0), found.integer(0, 1)};
}

bool PgStore::setDisplayName(const std::string& accountId, const std::string& displayName) {
  pg::Pool::Lease connection(*pool_);
  // PostgreSQL counts the rows an UPDATE matched, even if the value stays the same, so setting the
  // current name again still gives true. False means that there is no such account.
  return connection->query("UPDATE accounts SET display_name = $2 WHERE account_id = $1", {accountId, displayName})
             .affected() == 1;
}

bool PgStore::holdsAccounts() {
  pg::Pool::Lease connection(*pool_);
  // LIMIT 1 lets the query stop at the first row, so the cost does not grow with the number of
  // accounts.
  return !connection->query("SELECT 1 FROM accounts LIMIT 1").empty();
}

// --- sessions and devices ------------------------------------------------------------------

std::optional<std::int64_t> PgStore::tokenGeneration(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  const auto found = connection->query("SELECT token_generation FROM accounts WHERE account_id = $1", {accountId});
  // nullopt stands for an unknown account. It must not be mixed up with generation 0, which is
  // what a new account starts with.
  if (found.empty()) return std::nullopt;
  return found.integer(0, 0);
}

std::optional<std::int64_t> PgStore::revokeSessions(const std::string& accountId, bool alsoDevices) {
  pg::Pool::Lease connection(*pool_);
  Transaction transaction(*connection, Isolation::ReadCommitted);
  // Raising and reading the number in one statement gives concurrent calls different results: from
  // 4, one call gets 5, and the other waits for the row lock and gets 6.
  const auto raised = connection->query(
      "UPDATE accounts SET token_generation = token_generation + 1 WHERE account_id = $1 RETURNING token_generation",
      {accountId});
  if (raised.empty()) return std::nullopt;
  if (alsoDevices) connection->query("DELETE FROM device_tokens WHERE account_id = $1", {accountId});
  transaction.commit();
  // Reading after the commit is fine, because the Result holds the returned row on the client
  // side.
  return raised.integer(0, 0);
}

void PgStore::saveDeviceToken(const std::string& accountId, const std::string& deviceId,
                              const std::string& tokenDigest, std::int64_t expiresAt) {
  pg::Pool::Lease connection(*pool_);
  Transaction transaction(*connection, Isolation::ReadCommitted);
  const std::int64_t now = nowUnix();
  // Clears expired tokens of all accounts, not just this one, with the help of the index on
  // expires_at. A token whose expires_at equals `now` counts as expired, which agrees with the
  // "expires_at > now" test in accountForDeviceToken() and devices().
  connection->query("DELETE FROM device_tokens WHERE expires_at <= $1", {now});
  // One token per device and account: a second save for the device replaces the first.
  connection->query(
      "INSERT INTO device_tokens (token_digest, account_id, device_id, created_at, last_used_at, expires_at) "
      "VALUES ($1, $2, $3, $4, $4, $5) ON CONFLICT (account_id, device_id) DO UPDATE SET "
      "token_digest = excluded.token_digest, created_at = excluded.created_at, "
      "last_used_at = excluded.last_used_at, expires_at = excluded.expires_at",
      {tokenDigest, accountId, deviceId, now, expiresAt});
  transaction.commit();
}

std::optional<std::string> PgStore::accountForDeviceToken(const std::string& tokenDigest, std::int64_t now) {
  pg::Pool::Lease connection(*pool_);
  const auto found = connection->query(
      "SELECT account_id, last_used_at FROM device_tokens WHERE token_digest = $1 AND expires_at > $2",
      {tokenDigest, now});
  if (found.empty()) return std::nullopt;
  // One write a minute at most per device: automatic logins stay reads.
  if (found.integer(0, 1) + 60 <= now) {
    // With last_used_at at 1000, logins up to 1059 write nothing and the one at 1060 stores 1060.
    // The time shown by devices() can therefore lag behind the real last use by up to 59 seconds.
    connection->query("UPDATE device_tokens SET last_used_at = $2 WHERE token_digest = $1", {tokenDigest, now});
  }
  return found.text(0, 0);
}

std::vector<DeviceRecord> PgStore::devices(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  // created_at is that of the current token, since saveDeviceToken() overwrites it, so a device
  // that gets a new token moves to the end of the list. device_id has no collation of its own in
  // the table, so the query names "C" to make the order of ties independent of the database's
  // locale.
  const auto found = connection->query(
      "SELECT device_id, created_at, last_used_at FROM device_tokens WHERE account_id = $1 AND expires_at > $2 "
      "ORDER BY created_at, device_id COLLATE \"C\"",
      {accountId, nowUnix()});
  std::vector<DeviceRecord> result;
  for (int row = 0; row < found.rows(); ++row) {
    result.push_back({found.text(row, 0), found.integer(row, 1), found.integer(row, 2)});
  }
  return result;
}

bool PgStore::removeDevice(const std::string& accountId, const std::string& deviceId) {
  pg::Pool::Lease connection(*pool_);
  // Removes the device's stored token only; the account's token_generation stays as it is. False
  // means that the account had no token for this device.
  return connection->query("DELETE FROM device_tokens WHERE account_id = $1 AND device_id = $2", {accountId, deviceId})
             .affected() > 0;
}

// --- user data -----------------------------------------------------------------------------

std::vector<UserDataEntry> PgStore::userData(const std::string& accountId, bool includePrivate,
                                             const std::vector<std::string>& keys) {
  pg::Pool::Lease connection(*pool_);
  std::vector<UserDataEntry> entries;
  // Shared by both ways of reading below, which must select the same five columns in the same
  // order. Private entries are dropped without a trace when includePrivate is false, so the caller
  // cannot tell a private key from a missing one.
  const auto collect = [&](const pg::Result& found) {
    for (int row = 0; row < found.rows(); ++row) {
      const bool isPublic = found.text(row, 2) == "t";
      if (!isPublic && !includePrivate) continue;
      entries.push_back({found.text(row, 0), found.text(row, 1),
                         isPublic ? DataPermission::Public : DataPermission::Private, found.integer(row, 3),
                         found.integer(row, 4)});
    }
  };
  // An empty `keys` asks for everything. One statement already reads from one snapshot, so this
  // path needs no transaction, and the key column's "C" collation gives the same bytewise order as
  // the sort at the end.
  if (keys.empty()) {
    collect(connection->query(
        "SELECT key, value, public, updated_at, version FROM user_data WHERE account_id = $1 ORDER BY key",
        {accountId}));
    return entries;
  }
  {
    // One snapshot for all asked keys.
    Transaction transaction(*connection, Isolation::RepeatableRead, true);
    for (const auto& key : keys) {
      collect(connection->query(
          "SELECT key, value, public, updated_at, version FROM user_data WHERE account_id = $1 AND key = $2",
          {accountId, key}));
    }
    transaction.commit();
  }
  // Sorting puts repeated keys side by side so that unique() can drop the copies, which are equal
  // because they came from one snapshot. Asking for b, a, b collects three entries, sorts them to
  // a, b, b and returns a, b.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  entries.erase(std::unique(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
                entries.end());
  return entries;
}

DataUpdateResult PgStore::updateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                         std::size_t maxKeys, const std::vector<ExpectedVersion>& expected) {
  pg::Pool::Lease connection(*pool_);
  // Read Committed is needed for the row lock to work as a queue: each statement takes a fresh
  // snapshot, so after waiting for the lock the next reads see what the previous writer committed.
  // A snapshot kept from the start of the transaction would miss it.
  Transaction transaction(*connection, Isolation::ReadCommitted);
  // Writers of one account's data queue here, so the versions compared and the keys counted
  // below are the latest. NO KEY UPDATE leaves the key-share locks of foreign keys (a coin
  // change recording its transaction id) free, so the two never deadlock.
  connection->query("SELECT 1 FROM accounts WHERE account_id = $1 FOR NO KEY UPDATE", {accountId});
  DataUpdateResult result;
  for (const auto& want : expected) {
    const auto found = connection->query("SELECT version FROM user_data WHERE account_id = $1 AND key = $2",
                                         {accountId, want.key});
    // A missing key counts as version 0, so expecting 0 means "must not exist yet"; the first
    // write stores version 1. The loop goes on after a mismatch, so the caller gets all
    // conflicting keys at once.
    const std::int64_t current = found.empty() ? 0 : found.integer(0, 0);
    if (current != want.expectedVersion) result.conflicts.push_back(want.key);
  }
  if (!result.conflicts.empty()) {
    result.outcome = DataUpdate::Conflict;
    return result;  // rolled back
  }
  const std::int64_t now = nowUnix();
  for (const auto& entry : entries) {
    const auto written = connection->query(
        "INSERT INTO user_data (account_id, key, value, public, updated_at, version) VALUES ($1, $2, $3, $4, $5, 1) "
        "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, public = excluded.public, "
        "updated_at = excluded.updated_at, version = user_data.version + 1 RETURNING version",
        {accountId, entry.key, entry.value, entry.permission == DataPermission::Public ? "true" : "false", now});
    // A key that appears twice in `entries` is written twice and raised twice, but is reported
    // once with its last version: a new key given two times ends as version 2.
    const auto known = std::find_if(result.versions.begin(), result.versions.end(),
                                    [&](const auto& version) { return version.first == entry.key; });
    if (known != result.versions.end()) known->second = written.integer(0, 0);
    else result.versions.emplace_back(entry.key, written.integer(0, 0));
  }
  // Counted after the writes, so that only really new keys use up room. With maxKeys 100 and 99
  // stored, two new keys make 101 and everything is undone, while overwriting existing keys at
  // exactly 100 still passes.
  const auto count = connection->query("SELECT count(*) FROM user_data WHERE account_id = $1", {accountId});
  if (static_cast<std::size_t>(count.integer(0, 0)) > maxKeys) {
    result.outcome = DataUpdate::LimitReached;
    // These versions belong to writes that are about to be rolled back, so they must not reach the
    // caller.
    result.versions.clear();
    return result;  // rolled back
  }
  transaction.commit();
  return result;
}

namespace {

// Writes one entry for book(), inside its transaction. Unlike the statement in updateUserData(),
// the update part leaves `public` alone: entry.permission counts only when the key is created, and
// an existing key keeps the visibility it has.
void writeValue(pg::Connection& connection, const std::string& accountId, const UserDataEntry& entry,
                std::int64_t now) {
  connection.query(
      "INSERT INTO user_data (account_id, key, value, public, updated_at, version) VALUES ($1, $2, $3, $4, $5, 1) "
      "ON CONFLICT (account_id, key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
      "version = user_data.version + 1",
      {accountId, entry.key, entry.value, entry.permission == DataPermission::Public ? "true" : "false", now});
}

}  // namespace

IntegerChangeResult PgStore::book(const Booking& booking) {
  // One booking is all or nothing: the number, the extra values, the counters, their ledger rows
  // and the once key are committed together. The refusals below simply return, which rolls back
  // whatever was written so far; a retryable abort runs the whole function again on fresh reads.
  return pg::retrying([&] {
    pg::Pool::Lease connection(*pool_);
    Transaction transaction(*connection, Isolation::ReadCommitted);
    // Bookings of one account queue on its row (as writes of many keys do), so the once key,
    // the versions and the number read below are the latest, also for a number not made yet.
    connection->query("SELECT 1 FROM accounts WHERE account_id = $1 FOR NO KEY UPDATE", {booking.accountId});
    const auto found = connection->query("SELECT value FROM user_data WHERE account_id = $1 AND key = $2",
                                         {booking.accountId, booking.key});
    // The number as plain values, not an optional: GCC 12 at -O3 takes the optional's value for
    // one that may be unset on the paths below.
    std::int64_t currentValue = 0;
    bool currentIsInteger = false;
    if (!found.empty()) {
      // A stored text that is no integer is only noted here and refused further down, so that a
      // repeated once key is still answered as AlreadyApplied first.
      if (const auto parsed = parseInteger(found.text(0, 0))) {
        currentValue = *parsed;
        currentIsInteger = true;
      }
    }
    // Comes before the other checks, because a repeat of a booking that went through must be
    // recognised even though that booking itself has since raised the versions or used up the
    // range. The caller gets the number as it is now, not as it was right after the first booking.
    if (!booking.onceKey.empty() &&
        !connection
             ->query("SELECT 1 FROM applied_transactions WHERE account_id = $1 AND transaction_id = $2",
                     {booking.accountId, booking.onceKey})
             .empty()) {
      return IntegerChangeResult{IntegerChange::AlreadyApplied, currentValue};
    }
    for (const auto& want : booking.expected) {
      const auto version = connection->query("SELECT version FROM user_data WHERE account_id = $1 AND key = $2",
                                             {booking.accountId, want.key});
      // Checked before the first write, since writeValue() raises versions and a booking must not
      // conflict with itself. As in updateUserData(), a missing key has version 0.
      if ((version.empty() ? 0 : version.integer(0, 0)) != want.expectedVersion) {
        return IntegerChangeResult{IntegerChange::Conflict, 0};
      }
    }
    // Without createMissing a number that does not exist is refused. With it, the booking starts
    // from 0, the initial currentValue.
    if (found.empty() && !booking.createMissing) return IntegerChangeResult{IntegerChange::Missing, 0};
    if (!found.empty() && !currentIsInteger) return IntegerChangeResult{IntegerChange::NotInteger, 0};
    const std::int64_t before = currentValue;
    std::int64_t result = 0;
    // The overflow test must stand first, because only without overflow is `result` the true sum
    // to compare with the limits. From 100 with amount -150 and minValue 0 the sum is -50, so the
    // answer is OutOfRange together with the unchanged 100.
    if (__builtin_add_overflow(before, booking.amount, &result) || result < booking.minValue ||
        result > booking.maxValue) {
      return IntegerChangeResult{IntegerChange::OutOfRange, before};
    }
    const std::int64_t now = nowUnix();
    writeValue(*connection, booking.accountId, {booking.key, std::to_string(result), DataPermission::Public}, now);
    // These entries are stored as given and get no ledger row; only the booked number and the
    // counters do.
    for (const auto& entry : booking.values) writeValue(*connection, booking.accountId, entry, now);
    const auto ledgerRow = [&](const std::string& key, std::int64_t amount, std::int64_t after) {
      connection->query(
          "INSERT INTO ledger (account_id, key, reason, reference, amount, balance_after, booked_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7)",
          {booking.accountId, key, booking.reason, booking.reference, amount, after, now});
    };
    // Each row holds the change and the balance it led to. auditBooks() relies on both: the
    // amounts must add up to the stored number, and the latest balance must equal it.
    ledgerRow(booking.key, booking.amount, result);
    for (const auto& [key, delta] : booking.counters) {
      // Reads the transaction's own writes, so a counter that booking.values has just set to 10
      // goes to 15 with a delta of 5.
      const auto stored = connection->query("SELECT value FROM user_data WHERE account_id = $1 AND key = $2",
                                            {booking.accountId, key});
      // A missing counter starts at 0 whatever createMissing says, and minValue and maxValue do
      // not apply to counters; only a 64-bit overflow or a stored text that is no integer stops
      // them.
      const auto counter = stored.empty() ? std::optional<std::int64_t>(0) : parseInteger(stored.text(0, 0));
      std::int64_t after = 0;
      if (!counter) return IntegerChangeResult{IntegerChange::NotInteger, 0};  // rolled back
      if (__builtin_add_overflow(*counter, delta, &after)) return IntegerChangeResult{IntegerChange::OutOfRange, 0};
      writeValue(*connection, booking.accountId, {key, std::to_string(after), DataPermission::Public}, now);
      ledgerRow(key, delta, after);
    }
    if (!booking.onceKey.empty()) {
      const auto recorded = connection->query(
          "INSERT INTO applied_transactions (account_id, transaction_id, amount, applied_at) VALUES ($1, $2, $3, $4) "
          "ON CONFLICT DO NOTHING",
          {booking.accountId, booking.onceKey, booking.amount, now});
      // Bookings of an account queue on its row, so the id should still be free after the check
      // above. If it was recorded all the same, SQLSTATE 40001 makes retrying() start over: this
      // round's writes are rolled back, and the next round finds the id and answers
      // AlreadyApplied.
      if (recorded.affected() != 1) throw pg::PgError("postgresql: a transaction id was recorded meanwhile", "40001");
    }
    transaction.commit();
    return IntegerChangeResult{IntegerChange::Changed, result};
  });
}

std::vector<LedgerRow> PgStore::ledger(const std::string& accountId, const std::string& key) {
  pg::Pool::Lease connection(*pool_);
  // Within one account, seq follows the order of the bookings, because they take turns on the
  // account's row. Gaps are normal: a booking that was rolled back has already used up its
  // numbers.
  const auto found = connection->query(
      "SELECT seq, reason, reference, amount, balance_after, booked_at FROM ledger "
      "WHERE account_id = $1 AND key = $2 ORDER BY seq",
      {accountId, key});
  std::vector<LedgerRow> rows;
  for (int row = 0; row < found.rows(); ++row) {
    rows.push_back({found.integer(row, 0), accountId, key, found.text(row, 1), found.text(row, 2),
                    found.integer(row, 3), found.integer(row, 4), found.integer(row, 5)});
  }
  return rows;
}

std::vector<LedgerRow> PgStore::ledgerOf(const std::string& reference) {
  pg::Pool::Lease connection(*pool_);
  // Returns rows of all accounts and keys that share the reference, so the columns are shifted by
  // one against ledger(): account and key come from the row and the reference from the argument.
  // Between accounts, seq is the order of insertion, which need not be the order of commit.
  const auto found = connection->query(
      "SELECT seq, account_id, key, reason, amount, balance_after, booked_at FROM ledger WHERE reference = $1 ORDER BY seq",
      {reference});
  std::vector<LedgerRow> rows;
  for (int row = 0; row < found.rows(); ++row) {
    rows.push_back({found.integer(row, 0), found.text(row, 1), found.text(row, 2), found.text(row, 3), reference,
                    found.integer(row, 4), found.integer(row, 5), found.integer(row, 6)});
  }
  return rows;
}

std::vector<BooksDifference> PgStore::auditBooks(const std::string& key, std::size_t limit) {
  pg::Pool::Lease connection(*pool_);
  // One consistent snapshot of the stored numbers and the ledger.
  Transaction transaction(*connection, Isolation::RepeatableRead);
  // The condition on d.key belongs in the join: in the WHERE clause it would drop accounts that
  // have ledger rows but no stored number. The array_agg expression picks the balance_after of the
  // row with the highest seq. Accounts with neither a number nor ledger rows are left out.
  const auto found = connection->query(
      "SELECT a.account_id, d.value, coalesce(l.total, 0), coalesce(l.last, 0), coalesce(l.rows, 0) "
      "FROM accounts a LEFT JOIN user_data d ON d.account_id = a.account_id AND d.key = $1 "
      "LEFT JOIN (SELECT account_id, sum(amount) AS total, count(*) AS rows, "
      "  (array_agg(balance_after ORDER BY seq DESC))[1] AS last "
      "  FROM ledger WHERE key = $1 GROUP BY account_id) l ON l.account_id = a.account_id "
      "WHERE d.value IS NOT NULL OR l.rows IS NOT NULL ORDER BY a.account_id COLLATE \"C\"",
      {key});
  std::vector<BooksDifference> differences;
  // `limit` bounds the differences reported, not the accounts read; the query has already fetched
  // them all.
  for (int row = 0; row < found.rows() && differences.size() < limit; ++row) {
    BooksDifference entry{found.text(row, 0), key, found.isNull(row, 1) ? "" : found.text(row, 1),
                          found.integer(row, 2), found.integer(row, 3), found.integer(row, 4)};
    const auto stored = parseInteger(entry.stored);
    // Three figures must agree. Rows of +100 and -30 give a sum of 70 and a last balance of 70, so
    // a stored 70 passes and a stored 75 is reported. Comparing the last balance as well finds a
    // row whose balance_after is wrong although the amounts add up.
    if (!stored || *stored != entry.ledgerSum || *stored != entry.lastBalance) differences.push_back(std::move(entry));
  }
  return differences;
}

std::vector<std::string> PgStore::unsettled(const std::string& openReason,
                                            const std::vector<std::string>& closeReasons) {
  pg::Pool::Lease connection(*pool_);
  std::string reasons = "{";
  // Builds a PostgreSQL array literal, so that a list of any length fits into one parameter of one
  // prepared statement: won and lost become {"won","lost"}. The string starts as a single brace,
  // so a size above 1 means that a reason is already in it and a comma is due.
  for (const auto& reason : closeReasons) reasons += (reasons.size() > 1 ? "," : "") + ("\"" + reason + "\"");
  reasons += "}";
  // An opening row is settled only by a closing row of the same account, so a reference opened by
  // two accounts and closed by one is still listed. Grouping names each reference once, oldest
  // open row first. Without close reasons the array is empty, ANY matches nothing, and all opened
  // references count as unsettled.
  const auto found = connection->query(
      "SELECT o.reference FROM ledger o WHERE o.reason = $1 AND o.reference <> '' "
      "AND NOT EXISTS (SELECT 1 FROM ledger c WHERE c.reference = o.reference AND c.account_id = o.account_id "
      "  AND c.reason = ANY($2::TEXT[])) "
      "GROUP BY o.reference ORDER BY min(o.seq)",
      {openReason, reasons});
  std::vector<std::string> references;
  for (int row = 0; row < found.rows(); ++row) references.push_back(found.text(row, 0));
  return references;
}

// --- friends -------------------------------------------------------------------------------

std::vector<FriendRecord> PgStore::friends(const std::string& accountId) {
  pg::Pool::Lease connection(*pool_);
  // The name is read from the friend's account at the time of the call, so a changed display name
  // shows at once without touching the friends table.
  const auto found = connection->query(
      "SELECT f.friend_id, a.display_name FROM friends f JOIN accounts a ON a.account_id = f.friend_id "
      "WHERE f.account_id = $1 ORDER BY f.added_seq",
      {accountId});
  std::vector<FriendRecord> result;
  for (int row = 0; row < found.rows(); ++row) result.push_back({found.text(row, 0), found.text(row, 1)});
  return result;
}

FriendChange PgStore::addFriend(const std::string& accountId, const std::string& friendId, std::size_t maxFriends) {
  pg::Pool::Lease connection(*pool_);
  Transaction transaction(*connection, Isolation::ReadCommitted);
  // Asked for explicitly so that an unknown friend becomes an ordinary result; without it the
  // insert below would fail on the foreign key.
  if (connection->query("SELECT 1 FROM accounts WHERE account_id = $1", {friendId}).empty()) {
    return FriendChange::NoSuchAccount;
  }
  // Adders to one list queue on its owner's row, so the count below is the latest.
  connection->query("SELECT 1 FROM accounts WHERE account_id = $1 FOR NO KEY UPDATE", {accountId});
  // Comes before the limit check, so adding someone who is already on a full list gives Unchanged
  // and not LimitReached.
  if (!connection->query("SELECT 1 FROM friends WHERE account_id = $1 AND friend_id = $2", {accountId, friendId})
           .empty()) {
    return FriendChange::Unchanged;
  }
  // One query gives both the size of the list and the next position. Positions 1, 2 and 5 mean a
  // count of 3 and a next position of 6: gaps left by removed friends are harmless, because only
  // the order matters. An empty list starts at 1.
  const auto stats = connection->query(
      "SELECT count(*), coalesce(max(added_seq), 0) + 1 FROM friends WHERE account_id = $1", {accountId});
  // The count is taken before the insert, hence >=: with maxFriends 3, a list of 3 is full.
  if (static_cast<std::size_t>(stats.integer(0, 0)) >= maxFriends) return FriendChange::LimitReached;
  connection->query("INSERT INTO friends (account_id, friend_id, added_seq) VALUES ($1, $2, $3)",
                    {accountId, friendId, stats.integer(0, 1)});
  transaction.commit();
  return FriendChange::Done;
}

FriendChange PgStore::removeFriend(const std::string& accountId, const std::string& friendId) {
  pg::Pool::Lease connection(*pool_);
  // Removes one direction only, as addFriend() adds only one: the other account's list keeps its
  // entry. The primary key allows at most one such row, so a count other than 1 means there was
  // nothing to remove.
  return connection->query("DELETE FROM friends WHERE account_id = $1 AND friend_id = $2", {accountId, friendId})
                     .affected() == 1
             ? FriendChange::Done
             : FriendChange::Unchanged;
}

}  // namespace quorvana::server
