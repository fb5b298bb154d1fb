// A refereed match's record replays to the board the match ended on: matches of every variant
// and seating played by honest devices around the referee are recorded, stored in the compact
// form and the JSON file form, read back and played on the rules core.
#include <gtest/gtest.h>

#include <optional>

#include "RefereeTable.h"
#include "replay/ReplayCodec.h"
#include "replay/ReplayTimeline.h"
#include "rules/StateHash.h"
#include "rules/PositionText.h"

namespace quorvana::replay {
namespace {

using server::referee::test::RefereeTable;

// The hash and text come from the referee's own state at the end of the live match, not from a
// replay, so they are an independent measure for the playback. The hash decides equality; the text
// makes a difference readable.
struct Recorded {
  MatchReplay record;
  std::uint64_t endHash = 0;
  std::string endText;
};

// Plays a whole match in this call and takes the end state while the table still exists. The
// recorder must be set before start(). If no record comes, the count check fails here and the
// caller gets an empty record, which the forty-match test stops on.
Recorded playAndRecord(int humans, int bots, const std::string& variant, std::uint32_t netSeed) {
  RefereeTable table(humans, bots, variant, netSeed);
  std::optional<MatchReplay> recorded;
  int records = 0;
  table.referee().setRecorder([&](MatchReplay record) {
    recorded = std::move(record);
    ++records;
  });
  table.start();
  table.run();
  EXPECT_EQ(records, 1) << "one record a match";
  EXPECT_FALSE(table.referee().running());
  return {recorded.value_or(MatchReplay{}), rules::stateHash(table.referee().state()),
          rules::stateText(table.referee().state())};
}

TEST(MatchRecordReplayTest, FortyRecordedMatchesOfEveryVariantReplayToTheBoardTheyEndedOn) {
  struct Seating {
    int humans, bots;
  };
  const Seating seatings[] = {{2, 0}, {2, 2}, {4, 0}, {1, 3}, {3, 0}};
  const char* variants[] = {"Classic", "Master", "Quick", "Arrow"};
  std::uint32_t netSeed = 100;
  std::size_t largest = 0, total = 0, steps = 0;
  int matches = 0;
  for (const char* variant : variants) {
    // The seed is not reset between variants, so the 40 matches use 100 to 139, one each. With
    // five seatings and ten runs, run % 5 gives every variant each seating twice.
    for (int run = 0; run < 10; ++run, ++netSeed) {
      const Seating seating = seatings[run % 5];
      const std::string what = std::string(variant) + " " + std::to_string(seating.humans) + "+" +
                               std::to_string(seating.bots) + " net " + std::to_string(netSeed);
      const Recorded played = playAndRecord(seating.humans, seating.bots, variant, netSeed);
      const MatchReplay& record = played.record;
      ASSERT_FALSE(record.steps.empty()) << what;
      EXPECT_EQ(variantName(record.variant), std::string(variant)) << what;
      EXPECT_EQ(record.seats.size(), static_cast<std::size_t>(seating.humans + seating.bots)) << what;

      std::string why;
      const std::string compact = encodeCompact(record);
      const auto fromCompact = decodeCompact(compact, why);
      ASSERT_TRUE(fromCompact) << what << ": " << why;
      EXPECT_EQ(*fromCompact, record) << what;
      const auto fromJson = readReplayJson(writeReplayJson(record), why);
      ASSERT_TRUE(fromJson) << what << ": " << why;
      EXPECT_EQ(*fromJson, record) << what;

      // The timeline is built from the decoded compact copy, not from the record in hand, so the
      // end board also depends on the stored form having kept every step.
      const auto timeline = ReplayTimeline::build(*fromCompact, why);
      ASSERT_TRUE(timeline) << what << ": " << why;
      EXPECT_EQ(rules::stateHash(timeline->finalState()), played.endHash) << what;
      EXPECT_EQ(rules::stateText(timeline->finalState()), played.endText) << what;
      EXPECT_EQ(timeline->frames(), record.steps.size() + 1) << what;
      EXPECT_TRUE(fairdice::verify(diceRecord(record)).verified()) << what;
      // The sizes are gathered for the printed line below; no limit is set on them.
      largest = std::max(largest, compact.size());
      total += compact.size();
      steps += record.steps.size();
      ++matches;
    }
  }
  EXPECT_EQ(matches, 40);
  std::cout << "compact records: " << total / matches << " bytes on average, " << largest << " at most, "
            << steps / matches << " steps on average\n";
}

TEST(MatchRecordReplayTest, AChangedRollIsCaughtByTheDiceCheckAndAnIllegalStepByThePlayback) {
  MatchReplay record = playAndRecord(2, 0, "Classic", 7).record;
  ASSERT_GT(record.steps.size(), 10u);
  std::string why;
  MatchReplay changed = record;
  for (Step& step : changed.steps) {
    if (step.kind != StepKind::Roll) continue;
    // The new value is still a face of the die: a 3 becomes 6, a 6 becomes 5. A range check would
    // let it pass, so only the comparison with the match's dice record can catch it. One changed
    // roll is enough, hence the break.
    step.value = step.value == 6 ? 5 : 6;
    break;
  }
  EXPECT_FALSE(fairdice::verify(diceRecord(changed)).verified());
  MatchReplay illegal = record;
  // A move ahead of the first roll comes when the turn is not waiting for a move. Step numbers in
  // messages count from 1, so the step at index 0 is reported as step 1.
  illegal.steps.insert(illegal.steps.begin(), Step{StepKind::Move, 0, 2, 0});
  EXPECT_FALSE(ReplayTimeline::build(illegal, why));
  EXPECT_EQ(why, "step 1 cannot be played: the turn waits for another step");
}

TEST(MatchRecordReplayTest, ADamagedRecordIsRefusedWithOneLineNamingTheFault) {
  const MatchReplay record = playAndRecord(2, 1, "Arrow", 9).record;
  const std::string compact = encodeCompact(record);
  const std::string json = writeReplayJson(record);
  struct Case {
    std::string bytes;
    bool compact;
    const char* why;
  };
  std::string truncatedJson = json.substr(0, json.size() / 2);
  std::string badSeat = json;
  // The searched text is 8 characters long, so 8 past its start is the seat number of the first
  // roll. Two humans and one computer have seats 0 to 2, which makes 3 the lowest number out of
  // range.
  badSeat.replace(badSeat.find("[\"roll\",") + 8, 1, "3");
  // The version case gives its length, 4, because a string made from a bare literal ends at the
  // first zero byte. The case before it does so, and is 3 bytes long. The bad seat and the cut
  // JSON go through the JSON reader, the first three cases through the compact one.
  const Case cases[] = {
      {compact.substr(0, compact.size() - 3), true, "the record's compressed bytes are damaged"},
      {"XX\x01\x00", true, "this is not a match record"},
      {std::string("QR\x07\x00", 4), true, "the record's version 7 is unknown"},
      {truncatedJson, false, "a match record is one JSON object"},
      {badSeat, false, "step 1 (roll) names seat 3 of a 3-seat match"},
      {"{\"format\":\"quorvana-replay\",\"version\":1}", false, "room must be a text"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a reader that refuses without giving a reason cannot pass
    // on the message of the case before.
    std::string why;
    const auto read = c.compact ? decodeCompact(c.bytes, why) : readReplayJson(c.bytes, why);
    EXPECT_FALSE(read) << c.why;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}

// The order lists seat numbers from first to last, and a seat missing from it gets place 0 and no
// prize. With the order 1, 2, 0 the computer at seat 1 is first but unpaid, seat 2 is second and
// gets 500, and seat 0 is third and gets nothing. A prize a computer misses is not handed down to
// the next seat.
TEST(MatchRecordReplayTest, PlacesAndPrizesFollowTheFinishingOrderAsTheBooksPayThem) {
  struct Case {
    std::vector<int> order;
    std::vector<int> places;
    std::vector<std::int64_t> prizes;
  };
  // Seats: 0 and 2 humans, 1 a computer, 3 a human who left.
  const Case cases[] = {
      {{0, 1, 2}, {1, 2, 3, 0}, {1500, 0, 0, 0}},  // a computer second is not paid
      {{1, 2, 0}, {3, 1, 2, 0}, {0, 0, 500, 0}},   // second behind a computer: the second prize
      {{2, 0}, {2, 0, 1, 0}, {500, 0, 1500, 0}},
  };
  for (const Case& c : cases) {
    MatchReplay record;
    // The trailing nines are leftovers that settlePlaces has to overwrite: a seat that wins
    // nothing must come out as 0, which zeros at the start would not show.
    record.seats = {{"ann", false, 0, 9, 9}, {"_BOT1", true, 1, 9, 9}, {"bob", false, 2, 9, 9}, {"cid", false, 3, 9, 9}};
    record.order = c.order;
    settlePlaces(record, 1500, 500);
    for (std::size_t s = 0; s < 4; ++s) {
      EXPECT_EQ(record.seats[s].place, c.places[s]) << "seat " << s;
      EXPECT_EQ(record.seats[s].prize, c.prizes[s]) << "seat " << s;
    }
  }
}

}  // namespace
}  // namespace quorvana::replay
