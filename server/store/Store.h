#pragma once
// The backend's storage behind one narrow interface: accounts and the identities that log into
// them (custom ids, e-mail credentials, social-network links), per-account user data, and
// friends lists. Implementations: SQLite (embedded default, one server) and PostgreSQL (several
// servers on one database), chosen by the URL given to openStore(), so callers never change.
//
// Contract for every implementation:
// - Every call is thread-safe and atomic: it either happens completely or not at all.
// - A failure of the database itself (I/O error, lock not obtained in time, corrupt file) throws
//   StoreError; expected outcomes (not found, already taken, limit reached) are return values.
// - Text from outside is only ever bound as a parameter, never joined into statement text.

#include <climits>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvana::server {

class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AccountRecord {
  std::string accountId;
  std::string displayName;
  std::int64_t createdAt = 0;  // unix seconds
};

// The account an outside identity maps to; `created` is true when this call made it.
struct AccountLookup {
  std::optional<std::string> accountId;
  bool created = false;
};

struct EmailCredential {
  std::string accountId;
  std::string passwordHash;
};

enum class DataPermission { Private, Public };

struct UserDataEntry {
  std::string key;
  std::string value;
  DataPermission permission = DataPermission::Private;
  std::int64_t updatedAt = 0;  // unix seconds; ignored on write
  std::int64_t version = 0;    // raised by every write of the key; ignored on write
};

// A write of one key that only goes through while the key still has `expectedVersion` (0: the
// key must not exist yet).
struct ExpectedVersion {
  std::string key;
  std::int64_t expectedVersion = 0;
};

enum class DataUpdate { Written, LimitReached, Conflict };

struct DataUpdateResult {
  DataUpdate outcome = DataUpdate::Written;
  std::vector<std::string> conflicts;  // keys whose version was not the expected one
  std::vector<std::pair<std::string, std::int64_t>> versions;  // Written: each written key's new version
  explicit operator bool() const { return outcome == DataUpdate::Written; }
};

// A device that may log in without the password: one per device and account.
struct DeviceRecord {
  std::string deviceId;
  std::int64_t createdAt = 0;   // unix seconds
  std::int64_t lastUsedAt = 0;  // unix seconds
};

enum class LinkOutcome {
  Linked,         // the social user now belongs to the account (it may have been taken over)
  AlreadyLinked,  // it belonged to the account already
  TakenByOther,   // it belongs to another account and `force` was not set
  NoAccount,      // the account does not exist
};

enum class IntegerChange {
  Changed,     // `value` holds the new number
  Missing,     // the account has no such key
  NotInteger,  // the stored text is not a decimal integer
  OutOfRange,  // the result would leave the allowed range; nothing was written
  AlreadyApplied,  // the transaction id was applied before; nothing was written, `value` is the current number
  Conflict,        // a value of the booking's `expected` was written meanwhile; nothing was written
};

struct IntegerChangeResult {
  IntegerChange outcome = IntegerChange::Missing;
  std::int64_t value = 0;
};

// One change of an account's books, applied in one transaction: the number under `key`
// changes by `amount` (a ledger row records who, why, what for, the amount and the balance
// after), and the other values the server keeps are written with it.
struct Booking {
  std::string accountId;
  std::string reason;     // why: "start", "purchase", "wheel", "video", "share", "link", "shop", "stake", ...
  std::string reference;  // the match, receipt or request it belongs to ("" when none)
  std::string onceKey;    // "": may repeat; else applied at most once per account and key
  std::string key = "Coins";
  std::int64_t amount = 0;
  std::int64_t minValue = INT32_MIN, maxValue = INT32_MAX;
  // A missing number counts as 0 and is made (public), instead of refusing the booking.
  bool createMissing = false;
  std::vector<UserDataEntry> values;      // written with the change
  std::vector<ExpectedVersion> expected;  // ... only while these keys hold these versions
  // Other numbers changed in the same step (a counter missing counts as 0), each with its own
  // ledger row; no range of their own.
  std::vector<std::pair<std::string, std::int64_t>> counters;
};

// A ledger row: one booked change of one account's number.
struct LedgerRow {
  std::int64_t seq = 0;
  std::string accountId, key, reason, reference;
  std::int64_t amount = 0;
  std::int64_t balanceAfter = 0;
  std::int64_t bookedAt = 0;  // unix seconds
};

// An account whose books do not add up: the stored number, the sum of its ledger, and the
// last ledger row's balance after (`rows` 0: no row at all).
struct BooksDifference {
  std::string accountId, key;
  std::string stored;  // the stored text ("" when the key is missing)
  std::int64_t ledgerSum = 0;
  std::int64_t lastBalance = 0;
  std::int64_t rows = 0;
};

enum class FriendChange { Done, Unchanged, NoSuchAccount, LimitReached };

struct FriendRecord {
  std::string accountId;
  std::string displayName;
};

class Store {
 public:
  virtual ~Store() = default;

  // --- accounts and identities ---------------------------------------------------------
  // The account of `customId`; when it has none and `create` is set, a new account
  // `newAccountId` (display name = its id) is made for it. Two racing callers get one account.
  virtual AccountLookup accountForCustomId(const std::string& customId, bool create,
                                           const std::string& newAccountId) = 0;
  // A new account `accountId` with an e-mail credential; false when the e-mail is taken.
  virtual bool createEmailAccount(const std::string& accountId, const std::string& email,
                                  const std::string& passwordHash) = 0;
  virtual std::optional<EmailCredential> emailCredential(const std::string& email) = 0;
  // The password hash of the account's e-mail credential, if it has one.
  virtual std::optional<std::string> passwordHashOf(const std::string& accountId) = 0;
  // Replaces the hash only if it still equals `expectedHash` (so a recovery link works once).
  // In the same step every session and device token of the account is revoked.
  virtual bool replacePasswordHash(const std::string& accountId, const std::string& expectedHash,
                                   const std::string& newHash) = 0;

  // --- sessions and devices ----------------------------------------------------------------
  // The account's token generation (tokens naming another are void); nullopt: no account.
  virtual std::optional<std::int64_t> tokenGeneration(const std::string& accountId) = 0;
  // Raises the generation, voiding every token issued so far; with `alsoDevices`, removes every
  // device token too. The new generation, or nullopt when there is no such account.
  virtual std::optional<std::int64_t> revokeSessions(const std::string& accountId, bool alsoDevices) = 0;
  // Keeps the device token's digest for the device, replacing the device's earlier one.
  virtual void saveDeviceToken(const std::string& accountId, const std::string& deviceId,
                               const std::string& tokenDigest, std::int64_t expiresAt) = 0;
  // The account a live device token belongs to (its last use is recorded).
  virtual std::optional<std::string> accountForDeviceToken(const std::string& tokenDigest, std::int64_t now) = 0;
  virtual std::vector<DeviceRecord> devices(const std::string& accountId) = 0;
  // True when the device had a token.
  virtual bool removeDevice(const std::string& accountId, const std::string& deviceId) = 0;
  // True once any account was ever made in this store.
  virtual bool holdsAccounts() = 0;
  // Like accountForCustomId, for a social-network user id.
  virtual AccountLookup accountForSocialUser(const std::string& socialUserId, bool create,
                                             const std::string& newAccountId) = 0;
  // Ties the social user to the account. An account holds at most one social user: an earlier
  // one is released. `force` takes the social user over from another account.
  virtual LinkOutcome linkSocialUser(const std::string& socialUserId, const std::string& accountId, bool force) = 0;
  virtual std::optional<std::string> socialUserOf(const std::string& accountId) = 0;
  // The accounts linked to any of the given social users (unknown ones are skipped).
  virtual std::vector<std::string> accountsOfSocialUsers(const std::vector<std::string>& socialUserIds) = 0;
  virtual std::optional<AccountRecord> account(const std::string& accountId) = 0;
  virtual bool setDisplayName(const std::string& accountId, const std::string& displayName) = 0;

  // --- user data -------------------------------------------------------------------------
  // The account's entries in key order; only public ones unless `includePrivate`; only the
  // given keys when `keys` is not empty.
  virtual std::vector<UserDataEntry> userData(const std::string& accountId, bool includePrivate,
                                              const std::vector<std::string>& keys) = 0;
  // Inserts or replaces the entries at once; refused (nothing written) when the account would
  // then hold more than `maxKeys` keys, or when a key of `expected` no longer has its expected
  // version (a conflict: the caller read a stale value).
  virtual DataUpdateResult updateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                          std::size_t maxKeys, const std::vector<ExpectedVersion>& expected = {}) = 0;
  // Books `booking`, atomically against every other writer: adds its amount to the decimal
  // integer under its key (the result must stay within its range), writes a ledger row and its
  // other values. With a once key the booking is applied at most once per account and key: the
  // key is recorded in the same step, and a repeat writes nothing and answers AlreadyApplied
  // with the current number. Nothing is written on any outcome but Changed.
  virtual IntegerChangeResult book(const Booking& booking) = 0;
  // Adds `delta` to the integer under `key` (booked with the reason "change").
  IntegerChangeResult addToInteger(const std::string& accountId, const std::string& key, std::int64_t delta,
                                   std::int64_t minValue, std::int64_t maxValue) {
    return book({accountId, "change", "", "", key, delta, minValue, maxValue});
  }
  // addToInteger at most once per account and `transactionId` (1 to 128 bytes).
  IntegerChangeResult addToIntegerOnce(const std::string& accountId, const std::string& key, std::int64_t delta,
                                       std::int64_t minValue, std::int64_t maxValue, const std::string& transactionId) {
    return book({accountId, "change", transactionId, transactionId, key, delta, minValue, maxValue});
  }
  // Every ledger row of `reference` (a match, a receipt), oldest first.
  virtual std::vector<LedgerRow> ledgerOf(const std::string& reference) = 0;
  // The account's ledger rows for `key`, oldest first.
  virtual std::vector<LedgerRow> ledger(const std::string& accountId, const std::string& key) = 0;
  // Every account whose stored `key` differs from the sum of its ledger (or from its last row's
  // balance), in account order, at most `limit`.
  virtual std::vector<BooksDifference> auditBooks(const std::string& key, std::size_t limit) = 0;
  // References booked with `openReason` for an account that has no row of `closeReasons` for
  // them yet (a match whose stakes were taken but that was never settled), oldest first.
  virtual std::vector<std::string> unsettled(const std::string& openReason,
                                             const std::vector<std::string>& closeReasons) = 0;

  // --- friends ---------------------------------------------------------------------------
  // The account's friends, oldest first, with their display names.
  virtual std::vector<FriendRecord> friends(const std::string& accountId) = 0;
  virtual FriendChange addFriend(const std::string& accountId, const std::string& friendId, std::size_t maxFriends) = 0;
  virtual FriendChange removeFriend(const std::string& accountId, const std::string& friendId) = 0;
};

struct StoreOptions {
  int poolSize = 8;  // connections to a PostgreSQL database
  // A PostgreSQL server with fsync off may lose acknowledged writes when its machine fails:
  // refused unless this is set (throwaway databases of tests and benchmarks).
  bool allowNotDurable = false;
};

// Opens the store named by `url`: "sqlite:" (the file quorvana.db in `dataDir`), "sqlite:PATH",
// or "postgresql://..." / "postgres://..." (a libpq connection url; its password never appears
// in a message). The database is checked first; a folder that once held accounts (its marker
// file) but whose database is missing, empty or damaged is refused rather than started empty.
// nullptr and a one-line reason in `error` on failure.
std::unique_ptr<Store> openStore(const std::string& url, const std::filesystem::path& dataDir, std::string& error,
                                 const StoreOptions& options = {});

// The marker files in the data folder written with the first account, one per kind of store
// (a folder moved from SQLite to PostgreSQL starts on the new database).
constexpr const char* kAccountsMarker = "holds-accounts";
constexpr const char* kPgAccountsMarker = "holds-accounts-postgresql";

// True when `url` names a PostgreSQL database.
bool isPostgresUrl(const std::string& url);

}  // namespace quorvana::server
