// The match records on every store (SQLite and PostgreSQL): a player's last 50 matches newest
// first, a record only for those who played in it, share codes that open a record for anyone
// given one and a guessed one that opens nothing, and lifetime face counts.
#include <gtest/gtest.h>

#include "server/records/MatchRecords.h"
#include "server/store/TempDir.h"  // tests/server/store
#include "support/StoreImplementations.h"

namespace quorvana::server::records {
namespace {

using testing::StoreImplementation;
using testing::TempDir;
using Outcome = OpenedRecord::Outcome;

// A small record: `a` and `b` with a computer between them, `rolls` rolls of seat 0.
replay::MatchReplay recordOf(const std::string& a, const std::string& b, const std::vector<int>& rolls, int number) {
  replay::MatchReplay r;
  r.variant = rules::Variant::Master;
  r.stake = 500;
  // The number goes into room and match id, so records with the same players and rolls still
  // differ.
  r.room = "room" + std::to_string(number);
  r.matchId = std::to_string(number);
  r.commitment = std::string(64, 'a');
  r.seed = std::string(64, 'b');
  // Seat 0 takes place 1 with the prize and the computer place 2. Seat 2 has place 0 and is left
  // out of `order` below.
  r.seats = {{a, false, 0, 1, 1500}, {"_BOT1", true, 1, 2, 0}, {b, false, 2, 0, 0}};
  r.clientSeeds = {std::string(32, '1'), std::string(32, '2'), std::string(32, '3')};
  std::uint32_t at = 0;
  // Each roll comes 1200 after the one before: rolls {6, 3} give steps at 1200 and 2400, and the
  // closing roll of seat 2 falls at 3600.
  for (int value : rolls) r.steps.push_back({replay::StepKind::Roll, 0, static_cast<std::uint8_t>(value), at += 1200});
  // `b` rolls a single six in every record, which the face counts below rely on.
  r.steps.push_back({replay::StepKind::Roll, 2, 6, at += 1200});
  r.order = {0, 1};
  return r;
}

// Runs each test once per store implementation, on a fresh directory and database. SetUp stops at
// the first failure, so `records_` is set only when the store opened.
class RecordStoreTest : public ::testing::TestWithParam<StoreImplementation> {
 protected:
  void SetUp() override {
    const std::string url = GetParam().url(dir_.path());
    ASSERT_FALSE(url.empty());
    std::string error;
    auto store = RecordStore::open(url, dir_.path(), error);
    ASSERT_TRUE(store) << error;
    records_ = std::make_unique<MatchRecords>(std::move(store));
  }

  // Declared before `records_` so that it is destroyed after it: the store is closed before its
  // directory goes.
  TempDir dir_;
  std::unique_ptr<MatchRecords> records_;
};

TEST_P(RecordStoreTest, APlayerListsHisLastFiftyMatchesNewestFirstWithEverySeat) {
  std::int64_t last = 0;
  // 53 matches, three more than the list holds. Even numbers are played against cid and odd ones
  // against bob, so the last, number 52, is against cid and ends at 1700000052.
  for (int i = 0; i < 53; ++i) last = records_->keep(recordOf("ann", i % 2 ? "bob" : "cid", {6, 3}, i), 1700000000 + i);
  // Ends later than all the others, so it would head ann's list if matches of other players got
  // in.
  records_->keep(recordOf("dan", "eve", {1}, 99), 1800000000);
  const auto listed = records_->recent("ann");
  ASSERT_EQ(listed.size(), 50u);
  EXPECT_EQ(listed.front().id, last);
  EXPECT_EQ(listed.front().endedAt, 1700000052);
  EXPECT_GT(listed.front().id, listed.back().id);
  EXPECT_EQ(listed.front().variant, "Master");
  EXPECT_EQ(listed.front().stake, 500);
  ASSERT_EQ(listed.front().seats.size(), 3u);
  EXPECT_EQ(listed.front().seats[0].account, "ann");
  EXPECT_EQ(listed.front().seats[0].place, 1);
  EXPECT_EQ(listed.front().seats[0].prize, 1500);
  EXPECT_TRUE(listed.front().seats[1].computer);
  EXPECT_EQ(listed.front().seats[1].account, "");
  EXPECT_EQ(listed.front().seats[1].name, "_BOT1");
  EXPECT_EQ(listed.front().seats[2].account, "cid");
  // The odd numbers from 1 to 51 make 26. Bob is under the limit, so none of his are cut.
  EXPECT_EQ(records_->recent("bob").size(), 26u);
  EXPECT_TRUE(records_->recent("_BOT1").empty()) << "computer seats have no account";
}

TEST_P(RecordStoreTest, ARecordOpensForItsPlayersAndThroughItsShareCodeOnly) {
  const replay::MatchReplay kept = recordOf("ann", "bob", {6, 2, 5}, 1);
  const std::int64_t id = records_->keep(kept, 1700000000);
  const OpenedRecord own = records_->openOwn("bob", id);
  ASSERT_EQ(own.outcome, Outcome::Found);
  // Compares the whole replay, so a field lost or changed in storing it fails here.
  EXPECT_EQ(*own.record, kept);
  EXPECT_EQ(records_->openOwn("eve", id).outcome, Outcome::NotYours);
  EXPECT_EQ(records_->openOwn("ann", id + 1000).outcome, Outcome::Unknown);

  std::string code, again, none;
  // A refusal must leave the output string untouched as well as report NotYours.
  EXPECT_EQ(records_->share("eve", id, none), Outcome::NotYours);
  EXPECT_TRUE(none.empty());
  ASSERT_EQ(records_->share("ann", id, code), Outcome::Found);
  EXPECT_TRUE(MatchRecords::wellFormedShareCode(code)) << code;
  ASSERT_EQ(records_->share("bob", id, again), Outcome::Found);
  EXPECT_EQ(again, code) << "a record has one share code";
  const OpenedRecord shared = records_->openShared(code);
  ASSERT_EQ(shared.outcome, Outcome::Found) << "anyone with the code opens it";
  EXPECT_EQ(*shared.record, kept);

  // A new code that was given to no record, then the real code one character short and one too
  // long: only the exact code may match. The quoted text must be taken as a plain value and not as
  // part of a query.
  for (const std::string& guess : {MatchRecords::newShareCode(), std::string("AAAAAAAAAAAA"), code.substr(0, 11),
                                   code + "2", std::string("' OR 1=1 --"), std::string()}) {
    EXPECT_EQ(records_->openShared(guess).outcome, Outcome::Unknown) << guess;
  }
}

TEST_P(RecordStoreTest, LifetimeFaceCountsAddEveryHumanRollOfEveryMatch) {
  records_->keep(recordOf("ann", "bob", {6, 6, 1, 3}, 1), 1);
  records_->keep(recordOf("ann", "cid", {6, 2}, 2), 2);
  // Index 0 counts ones and index 5 sixes. Rolls 6, 6, 1, 3 and then 6, 2 add up to one each of 1,
  // 2 and 3, and three sixes.
  EXPECT_EQ(records_->faces("ann"), (FaceCounts{1, 1, 1, 0, 0, 3}));
  EXPECT_EQ(records_->faces("bob"), (FaceCounts{0, 0, 0, 0, 0, 1}));
  // An account without matches gets zeros, not an error.
  EXPECT_EQ(records_->faces("nobody"), (FaceCounts{}));
}

INSTANTIATE_TEST_SUITE_P(AllStores, RecordStoreTest, ::testing::ValuesIn(testing::kStoreImplementations),
                         testing::storeName);

}  // namespace
}  // namespace quorvana::server::records
