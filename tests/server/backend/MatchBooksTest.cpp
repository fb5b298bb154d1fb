// The books of refereed matches on both stores: a stake taken once per match and account, the
// prizes paid once from the finishing order, the stakes of a match the server cannot finish
// returned once after a restart, and two nodes on one database booking a match once.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "server/backend/MatchBooks.h"
#include "server/store/TempDir.h"
#include "support/StoreImplementations.h"

namespace quorvana::server {
namespace {

using testing::StoreImplementation;
using testing::TempDir;

// Runs each test once per store implementation, with a new folder and store each time, so fixed
// match and account names do not collide between tests.
class MatchBooksTest : public ::testing::TestWithParam<StoreImplementation> {
 protected:
  void SetUp() override {
    store_ = testing::openTestStore(GetParam(), dir_.path());
    ASSERT_TRUE(store_);
  }
  // An account that starts with `coins`.
  std::string player(const std::string& id, std::int64_t coins) {
    const auto account = store_->accountForCustomId("device-" + id, true, id).accountId.value();
    // The starting coins are booked like any later change, so the audits at the end of the tests
    // cover them as well.
    Booking start{account, "start", "", "start", "Coins", coins};
    start.createMissing = true;
    EXPECT_EQ(store_->book(start).outcome, IntegerChange::Changed);
    return account;
  }
  std::int64_t coins(Store& store, const std::string& account) {
    // at(0) throws when the account has no "Coins" entry, so a missing balance fails the test and
    // is not taken for zero.
    return std::stoll(store.userData(account, true, {"Coins"}).at(0).value);
  }
  std::string value(const std::string& account, const std::string& key) {
    const auto found = store_->userData(account, true, {key});
    // A key that was never written reads as an empty string; tests use this to show that a counter
    // was not touched.
    return found.empty() ? "" : found[0].value;
  }
  // Opens another store on the same database. It stands for the server after a restart, or for a
  // second node while the first store is still open.
  std::unique_ptr<Store> reopen() {
    std::string error;
    auto store = openStore(GetParam().url(dir_.path()), dir_.path(), error, {.allowNotDurable = true});
    EXPECT_TRUE(store) << error;
    return store;
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
};

TEST_P(MatchBooksTest, APrivateMatchChargesHostAndJoinerOneStakeEachAndPaysTheWinnerOnce) {
  const std::string host = player("HOST", 5000), joiner = player("JOINER", 5000);
  MatchBooks books(*store_, "node-a");
  std::vector<std::pair<std::string, std::int64_t>> reported;  // what the wallet is told
  std::vector<std::int64_t> reportedPrizes;
  books.setMatchReport([&](const std::string& reference, std::int64_t pot, const std::vector<std::int64_t>& prizes) {
    reported.emplace_back(reference, pot);
    reportedPrizes = prizes;
    return std::vector<std::string>{"code-of-first", "code-of-second"};
  });
  const MatchStart match{"m1", {{host}, {joiner}}, 500, true};
  // The same start is sent three times. Only the first takes the stake, and the repeats report
  // AlreadyTaken with the same balance, 5000 - 500 = 4500, so a caller may safely repeat a start
  // whose answer it lost.
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (const auto& result : books.matchStarted(match)) {
      EXPECT_EQ(result.outcome, repeat == 0 ? StakeOutcome::Taken : StakeOutcome::AlreadyTaken);
      EXPECT_EQ(result.coins, 4500);
    }
  }
  // A repeated finish has applied false but still names the winner's claim code, so a result whose
  // first answer was lost can be fetched again.
  for (int repeat = 0; repeat < 3; ++repeat) {
    const auto paid = books.matchFinished(match, {joiner, host});
    ASSERT_EQ(paid.size(), 2u);
    for (const auto& result : paid) {
      EXPECT_EQ(result.applied, repeat == 0) << result.accountId;
      EXPECT_EQ(result.claimCode, result.accountId == joiner ? "code-of-first" : "") << "only a prize has a claim";
    }
  }
  // The host is down his stake of 500; the joiner paid 500 and won the pot of 1000, so he ends at
  // 5500 even after three finishes.
  EXPECT_EQ(coins(*store_, host), 4500);
  EXPECT_EQ(coins(*store_, joiner), 5500);
  EXPECT_EQ(value(host, "GamesPlayed"), "1");
  EXPECT_EQ(value(joiner, "GamesPlayed"), "1");
  EXPECT_EQ(value(joiner, "TotalEarnings"), "1000");
  EXPECT_EQ(value(joiner, "TwoPlayerWins"), "") << "a private match counts no win";
  ASSERT_FALSE(reported.empty());
  // Only the first report is compared, so this does not pin how often a repeated finish reports.
  // The reference joins the node's name and the match id, which keeps equal match ids of two nodes
  // apart.
  EXPECT_EQ(reported[0], (std::pair<std::string, std::int64_t>{"node-a/m1", 1000})) << "the pot of the two stakes";
  EXPECT_EQ(reportedPrizes, (std::vector<std::int64_t>{1000, 0})) << "the prizes by place";
  EXPECT_EQ(books.recoverUnfinished(), 0) << "a finished match is settled";
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
}

TEST_P(MatchBooksTest, ALeaverLosesHisStakeAndComputerPlayersAreNeitherChargedNorPaid) {
  const std::string ann = player("ANN", 5000), bob = player("BOB", 5000);
  MatchBooks books(*store_, "node-a");
  // An empty account id marks a seat played by the computer. Of the four seats only ann's and
  // bob's are charged, hence the two results below.
  const MatchStart match{"m2", {{ann}, {""}, {bob}, {""}}, 100, false};
  std::vector<std::int64_t> reportedPrizes;
  books.setMatchReport([&](const std::string&, std::int64_t, const std::vector<std::int64_t>& prizes) {
    reportedPrizes = prizes;
    return std::vector<std::string>{"code-of-first", "code-of-second"};
  });
  ASSERT_EQ(books.matchStarted(match).size(), 2u);
  for (const auto& result : books.matchFinished(match, {ann}))  // bob left; the computer players finished after ann
    EXPECT_EQ(result.claimCode, result.accountId == ann ? "code-of-first" : "") << "a leaver has no place to claim";
  // Four seats at a stake of 100 make a first prize of 300, although only 200 was taken from
  // accounts. The finishing order names ann alone, so there is no account for second place and its
  // prize is reported as 0.
  EXPECT_EQ(reportedPrizes, (std::vector<std::int64_t>{300, 0}));
  EXPECT_EQ(coins(*store_, ann), 5000 - 100 + 300);
  EXPECT_EQ(coins(*store_, bob), 4900);
  EXPECT_EQ(value(ann, "FourPlayerWins"), "1");
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
}

// The board's table: a three-seat match of humans pays out exactly its stakes (it paid 4s,
// minting a stake a match), as do two and four seats.
TEST_P(MatchBooksTest, AMatchOfHumansPaysOutItsStakesAndNoMore) {
  // In each row the two prizes add up to the stakes: 2 x 100 = 200, 3 x 100 = 200 + 100 and 4 x
  // 100 = 300 + 100.
  const struct {
    int seats;
    std::int64_t first, second;
  } cases[] = {{2, 200, 0}, {3, 200, 100}, {4, 300, 100}};
  for (const auto& c : cases) {
    std::vector<MatchSeatAccount> seats;
    std::vector<std::string> order;
    for (int s = 0; s < c.seats; ++s) {
      // All cases share one store, so the seat count is part of the account id ("P20", "P30") and
      // of the match id. Without it a later case would meet accounts and bookings of an earlier
      // one.
      seats.push_back({player("P" + std::to_string(c.seats) + std::to_string(s), 1000)});
      order.push_back(seats.back().accountId);
    }
    MatchBooks books(*store_, "node-a");
    std::vector<std::int64_t> reportedPrizes;
    books.setMatchReport([&](const std::string&, std::int64_t, const std::vector<std::int64_t>& prizes) {
      reportedPrizes = prizes;
      // Two codes are returned even when only first place wins something; the check below shows
      // that the second is then not handed on.
      return std::vector<std::string>{"code-of-first", "code-of-second"};
    });
    const MatchStart match{"seats" + std::to_string(c.seats), seats, 100, false};
    books.matchStarted(match);
    std::int64_t paid = 0;
    for (const auto& result : books.matchFinished(match, order)) {
      paid += result.prize;
      // Each prize its own claim, second place's too; a place without a prize has none.
      const std::string expected = result.accountId == order[0]                    ? "code-of-first"
                                   : result.accountId == order[1] && c.second > 0 ? "code-of-second"
                                                                                  : "";
      EXPECT_EQ(result.claimCode, expected) << c.seats << " seats";
    }
    EXPECT_EQ(reportedPrizes, (std::vector<std::int64_t>{c.first, c.second})) << c.seats << " seats";
    // 900 is the starting 1000 less the stake of 100. First place of three seats ends at 1100,
    // second at 1000.
    EXPECT_EQ(coins(*store_, order[0]), 900 + c.first) << c.seats << " seats";
    EXPECT_EQ(coins(*store_, order[1]), 900 + c.second) << c.seats << " seats";
    EXPECT_LE(paid, 100 * c.seats) << c.seats << " seats";
  }
}

TEST_P(MatchBooksTest, AMatchTheServerCannotFinishReturnsTheStakesOnceAfterARestart) {
  const std::string ann = player("ANN", 5000), bob = player("BOB", 300);
  {
    // The inner block ends both MatchBooks before the store they were built on is closed.
    MatchBooks books(*store_, "node-a");
    books.matchStarted({"m3", {{ann}, {bob}}, 250, false});
    MatchBooks other(*store_, "node-b");
    other.matchStarted({"m9", {{ann}}, 50, false});  // another node's match, still running
  }
  store_.reset();  // the server died mid-match
  auto restarted = reopen();
  MatchBooks books(*restarted, "node-a");
  // The result counts matches, not stakes: m3 held two stakes and gives 1. Recovery covers only
  // the matches of its own node, so ann gets her 250 back while the 50 in node-b's m9 stays
  // booked.
  EXPECT_EQ(books.recoverUnfinished(), 1);
  EXPECT_EQ(books.recoverUnfinished(), 0) << "the stakes come back once";
  EXPECT_EQ(coins(*restarted, ann), 5000 - 50);
  EXPECT_EQ(coins(*restarted, bob), 300);
  // A result that arrives after the stakes went back pays nothing.
  for (const auto& late : books.matchFinished({"m3", {{ann}, {bob}}, 250, false}, {ann, bob})) EXPECT_FALSE(late.applied);
  EXPECT_EQ(coins(*restarted, ann), 5000 - 50);
  // The room of node-b's match was found dead: its stake comes back once too.
  EXPECT_EQ(books.matchAbandoned("node-b/m9"), 1);
  EXPECT_EQ(books.matchAbandoned("node-b/m9"), 0);
  EXPECT_EQ(coins(*restarted, ann), 5000);
  EXPECT_TRUE(restarted->auditBooks("Coins", 10).empty());
}

TEST_P(MatchBooksTest, StakesBeyondTheCoinsAndBadMatchesBookNothing) {
  const std::string ann = player("ANN", 5000), poor = player("POOR", 100);
  MatchBooks books(*store_, "node-a");
  // Stakes are taken account by account, not all or nothing: ann can pay 500 and is charged, while
  // poor with 100 is not. The caller has to look at every outcome before it starts the match.
  const auto results = books.matchStarted({"m4", {{ann}, {poor}}, 500, false});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].outcome, StakeOutcome::CoinsShort);
  EXPECT_EQ(coins(*store_, poor), 100);
  // Returns ann's stake, the only one taken. Without this call she would have paid for a match
  // that is not played.
  EXPECT_EQ(books.matchAbandoned(books.matchReference("m4")), 1) << "the referee does not start it";
  EXPECT_EQ(coins(*store_, ann), 5000);
  // The four bad matches have an empty id, a negative stake, a stake one above the limit and an id
  // with a space. Each still gives one result for its seat, so the caller sees a refusal and not
  // an empty list.
  for (const MatchStart& bad : {MatchStart{"", {{ann}}, 10, false}, MatchStart{"m5", {{ann}}, -10, false},
                                MatchStart{"m6", {{ann}}, MatchBooks::kMaxStake + 1, false},
                                MatchStart{"m 7", {{ann}}, 10, false}}) {
    const auto refused = books.matchStarted(bad);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].outcome, StakeOutcome::BadMatch) << bad.matchId;
  }
  EXPECT_EQ(coins(*store_, ann), 5000);
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
}

// Two nodes on one database, each with its own connections, book the same match at once.
TEST_P(MatchBooksTest, TwoNodesOnOneDatabaseBookAMatchOnce) {
  const std::string ann = player("ANN", 5000), bob = player("BOB", 5000);
  auto second = reopen();
  const MatchStart match{"m8", {{ann}, {bob}}, 1000, false};
  std::vector<std::thread> threads;
  std::atomic<int> taken{0}, paid{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Odd threads use the second store, even ones the first. All of them use the name "node-a",
      // because the reference must be the same for the bookings to meet; under two names these
      // would be two matches, each with its own stakes.
      MatchBooks books(t % 2 ? *second : *store_, "node-a");
      for (const auto& result : books.matchStarted(match)) taken += result.outcome == StakeOutcome::Taken;
      // A thread gets here only after its own start has returned, so both stakes are booked before
      // any finish, whichever thread took them.
      for (const auto& result : books.matchFinished(match, {bob, ann})) paid += result.applied;
    });
  }
  for (auto& thread : threads) thread.join();
  // Eight threads ask for two stakes each, but only two of the sixteen requests may take coins.
  // Bob then ends at 5000 - 1000 + 2000 = 6000.
  EXPECT_EQ(taken.load(), 2);
  EXPECT_EQ(coins(*store_, ann), 4000);
  EXPECT_EQ(coins(*store_, bob), 6000);
  EXPECT_EQ(value(bob, "TwoPlayerWins"), "1");
  EXPECT_TRUE(store_->auditBooks("Coins", 10).empty());
  // The loser's result counts as applied too, though his prize is 0, so the total is two and not
  // one.
  EXPECT_EQ(paid.load(), 2) << "each staked account settled once";
}

INSTANTIATE_TEST_SUITE_P(AllStores, MatchBooksTest, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server
