/*
 * Declares the SQLite form of WalletStore: players, bookings, deposit and withdrawal requests, the
 * ledger, repeat-call claims and match prizes behind one interface. Callers get an instance from
 * open and then talk to it as a WalletStore. The methods share the single connection in db_ and
 * the mutex beside it. Refusals come back as values (an empty optional, a BookingResult outcome, a
 * Decision), which the wallet service and the operator's command turn into replies and exit codes.
 */
#pragma once
// The wallet's tables in the backend's SQLite file, through one connection of their own; one
// writer at a time inside the process, other processes wait on SQLite's lock.

#include <mutex>

#include "server/wallet/WalletStore.h"

struct sqlite3;

namespace quorvana::server::wallet {

class SqliteWalletStore final : public WalletStore {
 public:
  // "sqlite:" (quorvana.db in `dataDir`) or "sqlite:PATH"; see WalletStore::open.
  static std::unique_ptr<WalletStore> open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                           std::string& error);
  // Declared here and defined where Db is complete, because unique_ptr<Db> cannot delete a type
  // that is only forward declared.
  ~SqliteWalletStore() override;

  // An empty result is what registration answers as "already registered", so it has to stay
  // distinct from a storage failure.
  std::optional<std::int64_t> createPlayer(const NewWalletPlayer& player) override;
  std::optional<WalletPlayer> playerByEmail(const std::string& email) override;
  std::optional<WalletPlayer> player(std::int64_t id) override;
  BookingResult debit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                      const std::string& detail) override;
  BookingResult credit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                       const std::string& detail) override;
  BookingResult note(std::int64_t playerId, const std::string& kind, const std::string& detail) override;
  BookingResult transfer(std::int64_t fromId, const std::string& receiverMobile, std::int64_t amount) override;
  BookingResult requestDeposit(std::int64_t playerId, std::int64_t amount, const std::string& walletAddress,
                               const std::string& accountType, const std::string& transactionNumber) override;
  BookingResult requestWithdrawal(std::int64_t playerId, std::int64_t amount, const std::string& walletAddress,
                                  const std::string& accountType) override;
  std::vector<MoneyRequest> requests(bool pendingOnly) override;
  Decision approve(std::int64_t requestId) override;
  Decision reject(std::int64_t requestId) override;
  std::vector<LedgerLine> ledger() override;
  // A caller that gets New owns the call and must end it with finishCall or dropCall; until then a
  // repeat is told Pending and waits.
  CallClaim claimCall(const std::string& scope, const std::string& requestId, const std::string& digest) override;
  void finishCall(const std::string& scope, const std::string& requestId, int status, const std::string& body) override;
  void dropCall(const std::string& scope, const std::string& requestId) override;
  bool reportMatch(const std::string& matchId, std::int64_t pot) override;
  std::optional<std::int64_t> matchPot(const std::string& matchId) override;
  bool registerClaim(const std::string& matchId, int place, std::int64_t amount, const std::string& codeDigest) override;
  ClaimPayment payClaim(const std::string& codeDigest, const std::string& matchId, std::int64_t playerId,
                        const std::string& detail) override;

  class Db;  // the connection (SqliteWalletStore.cpp)

 private:
  // Private, so that outside code goes through open; it takes over the connection.
  explicit SqliteWalletStore(std::unique_ptr<Db> db);
  Decision decide(std::int64_t requestId, bool approve);

  std::mutex mutex_;
  std::unique_ptr<Db> db_;
};

}  // namespace quorvana::server::wallet
