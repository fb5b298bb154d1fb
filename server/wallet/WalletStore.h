#pragma once
// The reference wallet's storage: wallet players, their balances, a ledger of every change and
// the deposit and withdrawal requests an operator decides. Its own tables live in the backend's
// database file (so one backup holds both) and are reached through a connection of its own.
//
// Contract:
// - Every call is thread-safe and atomic; a balance never goes below 0 or above kMaxBalance
//   (the database refuses it as well), and every change of a balance writes its ledger line in
//   the same transaction.
// - A failure of the database throws StoreError; expected refusals are return values.
// - Player ids are random 63-bit numbers (never 0), so one id tells nothing about another;
//   deposit and withdrawal request ids start at 1.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/backend/MatchBooks.h"

namespace quorvana::server::wallet {

// Balances stay readable as 32-bit numbers by every client.
constexpr std::int64_t kMaxBalance = 2'000'000'000;

struct WalletPlayer {
  std::int64_t id = 0;
  std::string email;
  std::string username;
  std::string mobile;
  std::string passwordHash;
  std::int64_t balance = 0;
};

struct NewWalletPlayer {
  std::string email;  // normalized
  std::string username;
  std::string mobile;
  std::string passwordHash;
  std::string referral;
};

enum class Booking {
  Done,
  UnknownPlayer,
  UnknownReceiver,
  SamePlayer,    // a transfer to oneself
  Insufficient,  // the balance would go below 0
  OverLimit,     // the balance would go above kMaxBalance
};

struct BookingResult {
  Booking outcome = Booking::UnknownPlayer;
  std::int64_t balance = 0;    // the player's balance after the call (when known)
  std::int64_t requestId = 0;  // a deposit or withdrawal request made by the call
};

enum class RequestKind { Deposit, Withdrawal };
enum class RequestState { Pending, Approved, Rejected };

struct MoneyRequest {
  std::int64_t id = 0;
  std::int64_t playerId = 0;
  RequestKind kind = RequestKind::Deposit;
  std::int64_t amount = 0;
  std::string walletAddress;
  std::string accountType;
  std::string transactionNumber;
  RequestState state = RequestState::Pending;
  std::int64_t createdAt = 0;
};

enum class Decision { Done, UnknownRequest, NotPending, OverLimit };

// What a money call's request id found: a new request (handle it, then finishCall), the
// answer of an earlier one with the same content, another content under the same id, or the
// same request still being handled by another call.
struct CallClaim {
  enum class Kind { New, Repeat, Conflict, Pending } kind = Kind::New;
  int status = 0;
  std::string body;
};

// What presenting a prize's claim code did.
struct ClaimPayment {
  enum class Kind {
    Paid,           // paid now, or earlier to the same player (a repeat)
    UnknownClaim,   // no such code for this match
    PaidToAnother,  // the claim was paid to another player
    UnknownPlayer,
    OverLimit,
  } kind = Kind::UnknownClaim;
  std::int64_t amount = 0;   // the claim's registered prize
  std::int64_t balance = 0;  // the player's balance after (when paid now)
  bool paidNow = false;
};

struct LedgerLine {
  std::int64_t playerId = 0;
  std::string kind;
  std::int64_t delta = 0;
  std::int64_t balanceAfter = 0;
};

class WalletStore {
 public:
  // Opens the database named like the backend's store ("sqlite:" = quorvana.db in `dataDir`,
  // "sqlite:PATH", or "postgresql://..." with `poolSize` connections) and creates or migrates
  // the wallet's tables. nullptr and a reason (never holding the password) on failure.
  static std::unique_ptr<WalletStore> open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                           std::string& error, int poolSize = 4);
  virtual ~WalletStore() = default;
  WalletStore(const WalletStore&) = delete;
  WalletStore& operator=(const WalletStore&) = delete;

  // The new player's id; nullopt when the e-mail or the mobile number is taken.
  virtual std::optional<std::int64_t> createPlayer(const NewWalletPlayer& player) = 0;
  virtual std::optional<WalletPlayer> playerByEmail(const std::string& email) = 0;
  virtual std::optional<WalletPlayer> player(std::int64_t id) = 0;

  // Takes `amount` (>= 0) from the player: a stake or a shop purchase.
  virtual BookingResult debit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                              const std::string& detail) = 0;
  // Gives `amount` (>= 0) to the player: a match prize.
  virtual BookingResult credit(std::int64_t playerId, std::int64_t amount, const std::string& kind,
                               const std::string& detail) = 0;
  // A ledger line without money (a player left a match); UnknownPlayer when there is none.
  virtual BookingResult note(std::int64_t playerId, const std::string& kind, const std::string& detail) = 0;
  // Moves `amount` (> 0) to the player whose mobile number is `receiverMobile`, both sides at once.
  virtual BookingResult transfer(std::int64_t fromId, const std::string& receiverMobile, std::int64_t amount) = 0;

  // A pending deposit; the balance changes when the operator approves it.
  virtual BookingResult requestDeposit(std::int64_t playerId, std::int64_t amount, const std::string& walletAddress,
                                       const std::string& accountType, const std::string& transactionNumber) = 0;
  // A pending withdrawal: the amount is held (taken from the balance) now and given back if the
  // operator rejects it.
  virtual BookingResult requestWithdrawal(std::int64_t playerId, std::int64_t amount,
                                          const std::string& walletAddress, const std::string& accountType) = 0;
  virtual std::vector<MoneyRequest> requests(bool pendingOnly) = 0;
  virtual Decision approve(std::int64_t requestId) = 0;
  virtual Decision reject(std::int64_t requestId) = 0;

  // Every ledger line in order (for operators and tests).
  virtual std::vector<LedgerLine> ledger() = 0;

  // --- request ids of money calls: each request is handled once -----------------------------
  // Records request `requestId` of `scope` (a player, or a match) with the digest of its
  // content, atomically against every other call; New only for the first.
  virtual CallClaim claimCall(const std::string& scope, const std::string& requestId, const std::string& digest) = 0;
  // The answer of a claimed request, which every repeat answers from now on.
  virtual void finishCall(const std::string& scope, const std::string& requestId, int status, const std::string& body) = 0;
  // Forgets a claimed request that could not be handled (the storage failed), so it can be sent again.
  virtual void dropCall(const std::string& scope, const std::string& requestId) = 0;

  // --- matches the game's server reported ---------------------------------------------------
  // The pot of a finished match, as the game's server reports it (the sum of its stakes); a
  // prize is paid only for a reported match and never above its pot. False: reported before.
  virtual bool reportMatch(const std::string& matchId, std::int64_t pot) = 0;
  virtual std::optional<std::int64_t> matchPot(const std::string& matchId) = 0;
  // Registers the prize of `place` (1 = first) of a reported match as a claim of its own,
  // known by the digest of its code (the code itself is never stored). False: that place (or
  // that code) was registered before, and nothing changes.
  virtual bool registerClaim(const std::string& matchId, int place, std::int64_t amount, const std::string& codeDigest) = 0;
  // Pays the claim `codeDigest` of match `matchId` to `playerId`, once, with its ledger line in
  // the same transaction; a repeat by the player it was paid to answers Paid again.
  virtual ClaimPayment payClaim(const std::string& codeDigest, const std::string& matchId, std::int64_t playerId,
                                const std::string& detail) = 0;

 protected:
  WalletStore() = default;
};

// The report of a finished match to `store`, for the match books of the game's server: its
// pot, and each prize (first place first, each > 0, together at most the pot) registered as a
// claim whose fresh random code it answers, in the same order ("" for a prize it could not
// register). Only the winner's device learns its code, so only its session can claim it. A
// storage failure is logged, and the prizes of that match are then refused.
MatchReport matchReportTo(WalletStore& store);
// The digest a claim code is kept and looked up by.
std::string claimDigest(const std::string& code);

}  // namespace quorvana::server::wallet
