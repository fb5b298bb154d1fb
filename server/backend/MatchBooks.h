#pragma once
// The books of refereed matches: the seam the server's referee calls. Stakes are taken when a
// match starts and prizes paid from the referee's finishing order when it ends, each booked
// once per match and account (a repeat, from a retry or from another node on the same
// database, answers what the first booking did). A match the server cannot finish returns the
// stakes once: on the node's restart (recoverUnfinished) or when its room is found dead
// (matchAbandoned). A player who left is not in the finishing order and keeps no stake.
//
// Prizes by seats, s the stake: two seats 2s to the first and nothing to the second, three
// seats 2s and s, four seats 3s and s. Computer players have no account and are neither charged nor paid.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/store/Store.h"

namespace quorvana::server {

struct MatchSeatAccount {
  std::string accountId;  // "" for a computer player
};

struct MatchStart {
  std::string matchId;  // unique per node: the referee's id of the match
  std::vector<MatchSeatAccount> seats;
  std::int64_t stake = 0;
  bool privateRoom = false;  // a private match counts no win
};

enum class StakeOutcome { Taken, AlreadyTaken, CoinsShort, BadMatch };

struct StakeResult {
  std::string accountId;
  StakeOutcome outcome = StakeOutcome::BadMatch;
  std::int64_t coins = 0;  // the balance after (or now, for a repeat)
};

struct PrizeResult {
  std::string accountId;
  std::int64_t prize = 0;
  bool applied = false;  // false: booked before
  std::int64_t coins = 0;
  std::string claimCode;  // what the wallet pays this prize against ("" for none)
};

// Reports a finished match to a wallet: its reference, its pot (the stakes it took) and the
// prizes by place (first place first, 0 for none), answering a claim code per place ("" for
// none) that only that place's player is told.
using MatchReport = std::function<std::vector<std::string>(const std::string& reference, std::int64_t pot,
                                                           const std::vector<std::int64_t>& prizes)>;

class MatchBooks {
 public:
  // `nodeId` names this server among the nodes of one database: a restart recovers only its
  // own matches, whose references carry it.
  MatchBooks(Store& store, std::string nodeId) : store_(store), nodeId_(std::move(nodeId)) {}

  // The largest stake a match may have: whole coins, 0 for a free match.
  static constexpr std::int64_t kMaxStake = 100'000'000;

  // Takes each human's stake (and counts his game). A seat whose account cannot pay is
  // CoinsShort: the referee does not start the match and calls matchAbandoned, which returns
  // the stakes taken. BadMatch for an empty id or a stake out of range (nothing booked).
  std::vector<StakeResult> matchStarted(const MatchStart& match);
  // Pays the prizes by `finishingOrder` (account ids, first place first; leavers are left out)
  // and settles every staked account of the match. Nothing for an unknown match.
  std::vector<PrizeResult> matchFinished(const MatchStart& match, const std::vector<std::string>& finishingOrder);
  // Returns the stakes of a match that cannot be finished, once. `reference` as matchReference.
  // Answers how many stakes were returned now.
  int matchAbandoned(const std::string& reference);
  // At start: every match of this node with stakes taken but not settled gets them back.
  // Answers how many matches were returned.
  int recoverUnfinished();

  std::string matchReference(const std::string& matchId) const { return nodeId_ + "/" + matchId; }
  // Where a finished match is reported with its pot and prizes, so the wallet pays each prize
  // once and only to the player who won it. Set once at start, before any match.
  void setMatchReport(MatchReport report) { report_ = std::move(report); }
  // The prizes of places 1 and 2 for a match of `seats` at stake `stake`.
  static std::pair<std::int64_t, std::int64_t> prizes(std::size_t seats, std::int64_t stake);

 private:
  Store& store_;
  std::string nodeId_;
  MatchReport report_;
};

}  // namespace quorvana::server
