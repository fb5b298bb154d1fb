#pragma once
// The PostgreSQL implementation of Store, for several servers sharing one database. Every call
// takes a connection of a fixed pool; each runs at the isolation it needs:
// - single statements and reads run as they are (a statement is atomic on its own);
// - the coin change locks the value's row (SELECT ... FOR UPDATE), so concurrent changes queue
//   on it and none is lost, and the range is checked against the locked value;
// - writes of many user-data keys and friends lock the account's row first, so the key and
//   friend limits hold against concurrent writers;
// - identity changes that span several rows run SERIALIZABLE and are retried when PostgreSQL
//   aborts one to keep them so.
// Commits are synchronous (synchronous_commit=on for every session): an acknowledged write is
// on the database's disk.

#include <atomic>
#include <memory>

#include "server/store/AccountsMarker.h"
#include "server/store/PgPool.h"
#include "server/store/Store.h"

namespace quorvana::server {

class PgStore final : public Store {
 public:
  // Connects `options.poolSize` times to `url`, checks and migrates the schema. `markerFile`
  // (may be empty) is written with the first account; while it exists, a database without the
  // schema or without accounts is refused (a wrong or emptied database is not silently started
  // on). A server with fsync off is refused unless `options.allowNotDurable`.
  static std::unique_ptr<PgStore> open(const std::string& url, const StoreOptions& options, std::string& error,
                                       const std::filesystem::path& markerFile = {});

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

 private:
  PgStore() = default;
  AccountLookup accountForIdentity(const char* findSql, const char* insertSql, const std::string& identity,
                                   bool create, const std::string& newAccountId);

  std::unique_ptr<pg::Pool> pool_;
  AccountsMarker marker_;
};

}  // namespace quorvana::server
