/*
 * Books the stakes and prizes of matches by posting jobs to a worker thread, then carries the
 * resulting figures back to the room's loop as events. The start, end or abandonment of a match
 * first updates the set of open matches under its mutex and then queues its job. Jobs run one at a
 * time in the order they were posted, so a match's end sees what its start decided, notably
 * whether it went on without stakes. At shutdown the queue is drained first, and whatever is still
 * in the open set is refunded.
 */
#include "server/net/MatchBooking.h"

#include <charconv>

#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"
#include "server/net/Log.h"
#include "server/referee/RefereeCodes.h"

namespace quorvana::server::net {
namespace {

using rooms::Delivery;
using rooms::EventRaised;
using rooms::Outbox;

// Sends each account's own text to its member of the room (a human who left gets nothing).
void tellEach(const std::shared_ptr<RoomHost>& host, int code, std::vector<std::pair<std::string, std::string>> texts,
              Metrics& metrics) {
  // Called on the booking thread, so the room is touched only inside this job on its own loop. The
  // captured pointer keeps the host alive until then, but `gone` is checked there because the room
  // may have closed in between. `metrics` is captured by reference and must outlive the job.
  runOn(host, [host, code, texts = std::move(texts), &metrics] {
    if (host->gone) return;
    Outbox out;
    for (const auto& [account, text] : texts)
      for (rooms::PeerId peer : host->room.allPeers())
        if (host->room.nameOf(peer) == account)
          out.push_back(Delivery{{peer}, EventRaised{code, text, referee::kRefereeActor}});
    host->deliver(out, metrics);
  });
}

}  // namespace

bool bookingCode(int code) { return code == kStakeBooked || code == kPrizeBooked || code == kStakeRefused; }

// A non-empty "m" wins over "pc". The default of -1 tells a missing "pc" from "pc" = 0, which is a
// private room with a stake of 0.
RoomStake roomStake(const rooms::Room& room) {
  RoomStake stake;
  const std::int32_t privateStake = room.intProperty("pc", -1);
  if (privateStake >= 0 && room.property("m").empty()) {
    stake.privateRoom = true;
    stake.stake = privateStake;
    return stake;
  }
  const std::string mode = room.property("m");
  // Walks back over the trailing digits: "ClassicTwoPlayer500" has 19 characters, the walk stops
  // at 16, and "500" is parsed as the stake. from_chars leaves its target untouched on failure, so
  // digits too large for the type also give a stake of 0.
  std::size_t digits = mode.size();
  while (digits > 0 && mode[digits - 1] >= '0' && mode[digits - 1] <= '9') --digits;
  // Stakes out of range are refused by the books; a mode without digits is a free match.
  std::from_chars(mode.data() + digits, mode.data() + mode.size(), stake.stake);
  return stake;
}

MatchBookingDesk::MatchBookingDesk(MatchBooks& books) : books_(books) {
  // The count in nextMatchId begins again at 1 with each desk, so six random bytes in front keep
  // its ids apart from those of earlier runs.
  const fairdice::Seed seed = fairdice::drawSeed();
  runId_ = fairdice::toHex(seed.data(), 6);
}

std::string MatchBookingDesk::nextMatchId() { return runId_ + "-" + std::to_string(++matches_); }

void MatchBookingDesk::submit(const std::string& what, const MatchStart& match, std::function<void()> job) {
  // A queue this full means the database stopped answering: the start's recovery returns
  // the stakes of what is dropped here.
  if (!worker_.submit(std::move(job)))
    logLine(LogLevel::Error, "match_booking_dropped", {{"what", what}, {"match", match.matchId}});
}

bool MatchBookingDesk::drain(std::chrono::steady_clock::time_point deadline) {
  // Set before the queue is drained, so code that asks stopping() while the last jobs run already
  // sees the shutdown.
  stopping_ = true;
  const bool drained = worker_.drain(deadline);
  std::set<std::string> lost;
  {
    // The set is swapped out under the lock and booked after it, so the mutex is not held while
    // the books work.
    std::lock_guard lock(openMutex_);
    lost.swap(open_);
  }
  for (const auto& matchId : lost) {
    // These refunds run on the calling thread and not on the worker, and they happen even when the
    // deadline cut the drain short. The return value tells only whether the queue was emptied.
    const int returned = books_.matchAbandoned(books_.matchReference(matchId));
    logLine(LogLevel::Warn, "match_lost", {{"match", matchId}, {"returned", std::to_string(returned)}});
  }
  return drained;
}

void MatchBookingDesk::started(const std::weak_ptr<RoomHost>& weak, const std::string& room, MatchStart match,
                               Metrics& metrics) {
  {
    // The match is marked open before its job is queued. If the match neither finishes nor is
    // abandoned, drain finds it here and returns the stakes.
    std::lock_guard lock(openMutex_);
    open_.insert(match.matchId);
  }
  submit("stakes", match, [this, weak, match, room, &metrics] {
    const auto results = books_.matchStarted(match);
    std::string shortOf;
    for (const auto& result : results)
      if (result.outcome == StakeOutcome::CoinsShort || result.outcome == StakeOutcome::BadMatch) shortOf = result.accountId;
    auto host = weak.lock();
    // The books may report a bad match without naming an account, which leaves `shortOf` empty, so
    // the first result's outcome is tested as well. With several failing accounts, the last one is
    // named.
    if (!shortOf.empty() || (!results.empty() && results[0].outcome == StakeOutcome::BadMatch)) {
      // Someone cannot pay: nobody plays for coins. The match goes on as a free one and the
      // stakes taken go back at once.
      unstaked_.insert(match.matchId);
      const int returned = books_.matchAbandoned(books_.matchReference(match.matchId));
      logLine(LogLevel::Warn, "match_stake_refused",
              {{"room", room}, {"match", match.matchId}, {"account", shortOf}, {"returned", std::to_string(returned)}});
      // By now the refund is booked and logged; a room that has closed only misses the message.
      if (!host) return;
      const std::string reason = shortOf.empty() ? "the stake is out of range" : "not enough coins for the stake";
      std::vector<std::pair<std::string, std::string>> texts;
      // Everyone with an account gets the same text, naming the account that fell short. Seats
      // without an account id are skipped.
      for (const auto& seat : match.seats)
        if (!seat.accountId.empty()) texts.emplace_back(seat.accountId, shortOf + ";" + reason);
      return tellEach(host, kStakeRefused, std::move(texts), metrics);
    }
    logLine(LogLevel::Info, "match_stakes_taken",
            {{"room", room}, {"match", match.matchId}, {"stake", std::to_string(match.stake)},
             {"accounts", std::to_string(results.size())}});
    if (!host) return;
    // The prizes of the match go with the stake, so the board shows the books' figures.
    const auto [first, second] = MatchBooks::prizes(match.seats.size(), match.stake);
    // Unlike the refusal above, this text differs per account, because it carries that account's
    // own balance.
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& result : results)
      texts.emplace_back(result.accountId, std::to_string(match.stake) + ";" + std::to_string(result.coins) + ";" +
                                               std::to_string(first) + ";" + std::to_string(second));
    tellEach(host, kStakeBooked, std::move(texts), metrics);
  });
}

void MatchBookingDesk::finished(const std::weak_ptr<RoomHost>& weak, const std::string& room, MatchStart match,
                                std::vector<std::string> order, Metrics& metrics, BookedThen then) {
  {
    // Taken out as soon as the end is posted, not when it is booked, so that drain does not refund
    // a match whose prizes were already handed to the queue.
    std::lock_guard lock(openMutex_);
    open_.erase(match.matchId);
  }
  // `then` is called from inside the job, so it is not called at all when a full queue drops the
  // job.
  submit("prizes", match, [this, weak, match, order, room, &metrics, then = std::move(then)] {
    // The start's job ran earlier on this same thread, so the set needs no lock. A match found
    // here had its stakes returned already: the books are left alone and the callback gets zeros.
    // Erasing also keeps the set from growing.
    if (unstaked_.erase(match.matchId) > 0) {
      if (then) then(BookedFigures{});
      return;
    }
    const auto results = books_.matchFinished(match, order);
    // Called before the room is looked up, so the figures arrive even when the room has closed.
    if (then) {
      const auto [first, second] = MatchBooks::prizes(match.seats.size(), match.stake);
      then(BookedFigures{match.stake, first, second});
    }
    // Lists winners only, in the form "account:prize" joined by commas, for instance
    // "a:900,b:100". The events below go to each account in the results, including those whose
    // prize is 0.
    std::string paid;
    for (const auto& result : results)
      if (result.prize > 0) paid += (paid.empty() ? "" : ",") + result.accountId + ":" + std::to_string(result.prize);
    // The match's reference in the books and the prize's claim code are what a wallet's win
    // report names; each player is told only his own code (it is never logged).
    const std::string reference = books_.matchReference(match.matchId);
    logLine(LogLevel::Info, "match_prizes_paid",
            {{"room", room}, {"match", match.matchId}, {"reference", reference}, {"paid", paid}});
    auto host = weak.lock();
    if (!host) return;
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& result : results)
      texts.emplace_back(result.accountId, std::to_string(result.prize) + ";" + std::to_string(result.coins) + ";" +
                                               reference + ";" + result.claimCode);
    tellEach(host, kPrizeBooked, std::move(texts), metrics);
  });
}

// No room is passed in, because no event is sent to the members; only the callback learns the
// outcome, as zero figures.
void MatchBookingDesk::abandoned(MatchStart match, BookedThen then) {
  {
    std::lock_guard lock(openMutex_);
    open_.erase(match.matchId);
  }
  submit("refund", match, [this, match, then = std::move(then)] {
    // Only tidies the set. The books are asked for the refund whether or not the match was playing
    // without stakes.
    unstaked_.erase(match.matchId);
    const int returned = books_.matchAbandoned(books_.matchReference(match.matchId));
    if (then) then(BookedFigures{});
    logLine(LogLevel::Info, "match_abandoned", {{"match", match.matchId}, {"returned", std::to_string(returned)}});
  });
}

}  // namespace quorvana::server::net
