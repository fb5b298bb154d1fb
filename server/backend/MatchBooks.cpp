#include "server/backend/MatchBooks.h"

#include "server/backend/InputRules.h"

namespace quorvana::server {
namespace {

// Prize and refund share one once key per match and account: whichever is booked first
// settles the account, and the other answers "applied before".
std::string settleKey(const std::string& reference) { return "settle:" + reference; }

}  // namespace

std::pair<std::int64_t, std::int64_t> MatchBooks::prizes(std::size_t seats, std::int64_t stake) {
  // The table the game shows on its board: a three-seat match pays 2s and s, so no match
  // pays out more than its seats' stakes.
  if (seats <= 2) return {2 * stake, 0};
  if (seats == 3) return {2 * stake, stake};
  return {3 * stake, stake};
}

std::vector<StakeResult> MatchBooks::matchStarted(const MatchStart& match) {
  std::vector<StakeResult> results;
  if (!isDataKey(match.matchId) || match.stake < 0 || match.stake > kMaxStake || match.seats.empty()) {
    results.push_back({"", StakeOutcome::BadMatch, 0});
    return results;
  }
  const std::string reference = matchReference(match.matchId);
  for (const auto& seat : match.seats) {
    if (seat.accountId.empty()) continue;
    Booking stake{seat.accountId, "stake", reference, "stake:" + reference};
    stake.amount = -match.stake;
    stake.minValue = 0;  // a stake is never taken on credit
    stake.counters = {{"GamesPlayed", 1}};
    const auto booked = store_.book(stake);
    StakeOutcome outcome = StakeOutcome::Taken;
    if (booked.outcome == IntegerChange::AlreadyApplied) outcome = StakeOutcome::AlreadyTaken;
    else if (booked.outcome != IntegerChange::Changed) outcome = StakeOutcome::CoinsShort;
    results.push_back({seat.accountId, outcome, booked.value});
  }
  return results;
}

std::vector<PrizeResult> MatchBooks::matchFinished(const MatchStart& match,
                                                   const std::vector<std::string>& finishingOrder) {
  const std::string reference = matchReference(match.matchId);
  // Only the accounts whose stakes this match took are paid or settled.
  std::vector<std::string> staked;
  for (const auto& row : store_.ledgerOf(reference))
    if (row.reason == "stake" && row.key == "Coins") staked.push_back(row.accountId);
  const auto [first, second] = prizes(match.seats.size(), match.stake);
  // Each staked account's place in the order (a leaver is not in it: no place, no prize).
  std::vector<std::size_t> places;
  std::vector<std::int64_t> prizeOfPlace{0, 0};
  for (const auto& accountId : staked) {
    std::size_t place = 0;
    while (place < finishingOrder.size() && finishingOrder[place] != accountId) ++place;
    places.push_back(place);
    if (place < finishingOrder.size() && place < prizeOfPlace.size()) prizeOfPlace[place] = place == 0 ? first : second;
  }
  std::vector<std::string> codes;
  if (report_ && !staked.empty())
    codes = report_(reference, match.stake * static_cast<std::int64_t>(staked.size()), prizeOfPlace);
  std::vector<PrizeResult> results;
  for (std::size_t k = 0; k < staked.size(); ++k) {
    const std::string& accountId = staked[k];
    const std::size_t place = places[k];
    const bool finished = place < finishingOrder.size();
    const std::int64_t prize = finished && place < prizeOfPlace.size() ? prizeOfPlace[place] : 0;
    Booking pay{accountId, "prize", reference, settleKey(reference)};
    pay.amount = prize;
    if (prize > 0) pay.counters.emplace_back("TotalEarnings", prize);
    if (finished && place == 0 && !match.privateRoom) {
      pay.counters.emplace_back(match.seats.size() <= 2 ? "TwoPlayerWins" : "FourPlayerWins", 1);
    }
    const auto booked = store_.book(pay);
    results.push_back({accountId, prize, booked.outcome == IntegerChange::Changed, booked.value,
                       place < codes.size() && prize > 0 ? codes[place] : std::string()});
  }
  return results;
}

int MatchBooks::matchAbandoned(const std::string& reference) {
  int returned = 0;
  for (const auto& row : store_.ledgerOf(reference)) {
    if (row.reason != "stake" || row.key != "Coins") continue;
    Booking refund{row.accountId, "refund", reference, settleKey(reference)};
    refund.amount = -row.amount;
    if (store_.book(refund).outcome == IntegerChange::Changed) ++returned;
  }
  return returned;
}

int MatchBooks::recoverUnfinished() {
  int matches = 0;
  const std::string mine = nodeId_ + "/";
  for (const auto& reference : store_.unsettled("stake", {"prize", "refund"})) {
    if (!reference.starts_with(mine)) continue;
    if (matchAbandoned(reference) > 0) ++matches;
  }
  return matches;
}

}  // namespace quorvana::server
