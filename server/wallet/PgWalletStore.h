#pragma once
// The wallet's tables in the backend's PostgreSQL database, for several servers at once. Every
// change of a balance locks the player's row first (a transfer locks both, the lower id
// first, so two opposite transfers never deadlock), so no update is lost and the balance checked
// is the one written; the database's CHECK refuses a balance out of range as well.

#include "server/store/PgPool.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {

class PgWalletStore final : public WalletStore {
 public:
  static std::unique_ptr<WalletStore> open(const std::string& dbUrl, int poolSize, std::string& error);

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
  CallClaim claimCall(const std::string& scope, const std::string& requestId, const std::string& digest) override;
  void finishCall(const std::string& scope, const std::string& requestId, int status, const std::string& body) override;
  void dropCall(const std::string& scope, const std::string& requestId) override;
  bool reportMatch(const std::string& matchId, std::int64_t pot) override;
  std::optional<std::int64_t> matchPot(const std::string& matchId) override;
  bool registerClaim(const std::string& matchId, int place, std::int64_t amount, const std::string& codeDigest) override;
  ClaimPayment payClaim(const std::string& codeDigest, const std::string& matchId, std::int64_t playerId,
                        const std::string& detail) override;

 private:
  PgWalletStore() = default;
  BookingResult bookAlone(std::int64_t playerId, std::int64_t delta, const std::string& kind,
                          const std::string& detail);
  Decision decide(std::int64_t requestId, bool approve);

  std::unique_ptr<pg::Pool> pool_;
};

}  // namespace quorvana::server::wallet
