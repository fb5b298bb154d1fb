#pragma once
// The SQLite implementation of Store. One database file in WAL mode with synchronous=FULL, so
// a write acknowledged to a caller survives a crash of the process or of the machine. A small
// pool of connections lets readers run beside the single writer; every write runs in
// BEGIN IMMEDIATE, so writers queue on the busy timeout instead of failing mid-transaction.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "server/store/AccountsMarker.h"
#include "server/store/Store.h"

namespace quorvana::server {

class SqliteStore final : public Store {
 public:
  // Opens (creating when missing, with owner-only permissions), checks and migrates the
  // database file. `markerFile` (may be empty) is written with the first account; while it
  // exists, a database that is missing, empty or fails its quick check is refused.
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, std::string& error,
                                           const std::filesystem::path& markerFile = {});
  ~SqliteStore() override;

  AccountLookup accountForCustomId(const std::string& customId, bool create, const std::string& newAccountId) override;
  bool createEmailAccount(const std::string& accountId, const std::string& email,
                          const std::string& passwordHash) override;
  std::optional<EmailCredential> emailCredential(const std::string& email) override;
  std::optional<std::string> passwordHashOf(const std::string& accountId) override;
  bool replacePasswordHash(const std::string& accountId, const std::string& expectedHash,
                           const std::string& newHash) override;
  std::optional<std::int64_t> tokenGeneration(const std::string& accountId) override;
  std::optional<std::int64_t> revokeSessions(const std::string& accountId, bool alsoDevices) override;
  void saveDeviceToken(const std::string& accountId, const std::string& deviceId, const std::string& tokenDigest,
                       std::int64_t expiresAt) override;
  std::optional<std::string> accountForDeviceToken(const std::string& tokenDigest, std::int64_t now) override;
  std::vector<DeviceRecord> devices(const std::string& accountId) override;
  bool removeDevice(const std::string& accountId, const std::string& deviceId) override;
  bool holdsAccounts() override;
  AccountLookup accountForSocialUser(const std::string& socialUserId, bool create,
                                     const std::string& newAccountId) override;
  LinkOutcome linkSocialUser(const std::string& socialUserId, const std::string& accountId, bool force) override;
  std::optional<std::string> socialUserOf(const std::string& accountId) override;
  std::vector<std::string> accountsOfSocialUsers(const std::vector<std::string>& socialUserIds) override;
  std::optional<AccountRecord> account(const std::string& accountId) override;
  bool setDisplayName(const std::string& accountId, const std::string& displayName) override;

  std::vector<UserDataEntry> userData(const std::string& accountId, bool includePrivate,
                                      const std::vector<std::string>& keys) override;
  DataUpdateResult updateUserData(const std::string& accountId, const std::vector<UserDataEntry>& entries,
                                  std::size_t maxKeys, const std::vector<ExpectedVersion>& expected) override;
  IntegerChangeResult book(const Booking& booking) override;
  std::vector<LedgerRow> ledger(const std::string& accountId, const std::string& key) override;
  std::vector<LedgerRow> ledgerOf(const std::string& reference) override;
  std::vector<BooksDifference> auditBooks(const std::string& key, std::size_t limit) override;
  std::vector<std::string> unsettled(const std::string& openReason, const std::vector<std::string>& closeReasons) override;

  std::vector<FriendRecord> friends(const std::string& accountId) override;
  FriendChange addFriend(const std::string& accountId, const std::string& friendId, std::size_t maxFriends) override;
  FriendChange removeFriend(const std::string& accountId, const std::string& friendId) override;

  class Connection;  // one sqlite3 handle with its prepared statements (SqliteStore.cpp)

 private:
  class Lease;
  SqliteStore() = default;

  // A mapping "outside identity -> account" shared by custom ids and social users.
  // Raises the generation (and drops device tokens) inside the caller's write transaction.
  static std::optional<std::int64_t> revokeIn(Connection& connection, const std::string& accountId, bool alsoDevices);
  AccountLookup accountForIdentity(const char* findSql, const char* insertSql, const std::string& identity,
                                   bool create, const std::string& newAccountId);

  std::mutex poolMutex_;
  std::condition_variable poolReturned_;
  std::vector<std::unique_ptr<Connection>> idle_;
  AccountsMarker marker_;
};

}  // namespace quorvana::server
