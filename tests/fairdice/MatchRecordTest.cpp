// The check of a match's dice against the revealed seed, as the client runs it at the end of
// a match and `quorvana verify` runs it on a record.
#include <gtest/gtest.h>

#include "fairdice/DiceStream.h"
#include "fairdice/HexBytes.h"
#include "fairdice/DiceLedger.h"
#include "fairdice/MatchRecord.h"

namespace quorvana::fairdice {
namespace {

// A record of ten honest draws (rolls and one bonus) as a device would keep it.
MatchRecord honestRecord() {
  // The seed and client seeds are drawn afresh on each call, so tests can rely on the shape of a
  // record but not on particular dice values.
  const Seed seed = drawSeed();
  MatchRecord record;
  record.room = "3f2a9c";
  record.matchId = "1";
  record.clientSeeds = {drawClientSeed(), drawClientSeed()};
  const Digest digest = commitment(seed, record.room, record.matchId);
  record.commitment = toHex(digest.data(), digest.size());
  record.seed = toHex(seed.data(), seed.size());
  DiceStream stream(seed, record.matchId, record.clientSeeds);
  for (int i = 0; i < 10; ++i) {
    // Index 4 makes draw 5 the bonus; the other nine draws are rolls, among them 3 and 7, which
    // the tampering cases name.
    const int faces = i == 4 ? kBonusFaces : kRollFaces;
    // Braced initialisers are evaluated left to right, so drawn() is read before next() advances
    // the count: the first draw is recorded as 1, the last as 10.
    record.draws.push_back(RecordedDraw{stream.drawn() + 1, faces, stream.next(faces), i % 2});
  }
  return record;
}

TEST(MatchRecordTest, AnHonestMatchIsVerified) {
  const Verdict verdict = verify(honestRecord());
  EXPECT_TRUE(verdict.verified()) << verdict.detail;
  EXPECT_EQ(verdictText(verdict), "Dice verified");
}

TEST(MatchRecordTest, EachKindOfTamperingIsFoundAndNamed) {
  struct Case {
    const char* what;
    void (*tamper)(MatchRecord&);
    // Null when the complaint cannot be foretold; the case then only has to fail.
    const char* text;
  };
  // Roll 7's new value stays a legal face yet always differs: 3 becomes 4, and 6 wraps to 1.
  // Erasing index 2 puts draw 4 where draw 3 belongs, so the gap is reported as roll 3. The
  // commitment covers seed, room and match but not the client seeds, so swapping those shows up
  // only in the dice, at a roll that varies with the random seeds.
  const Case cases[] = {
      {"roll 7 altered", [](MatchRecord& r) { r.draws[6].value = r.draws[6].value % 6 + 1; },
       "Dice could not be verified: roll 7"},
      {"draw 3 left out (drawn again until liked)", [](MatchRecord& r) { r.draws.erase(r.draws.begin() + 2); },
       "Dice could not be verified: roll 3"},
      {"another seed revealed", [](MatchRecord& r) { r.seed[0] = r.seed[0] == '0' ? '1' : '0'; },
       "Dice could not be verified: commitment"},
      {"client seeds swapped", [](MatchRecord& r) { std::swap(r.clientSeeds[0], r.clientSeeds[1]); },
       nullptr},
      {"seed cut short", [](MatchRecord& r) { r.seed.pop_back(); }, "Dice could not be verified: commitment"},
      {"another room", [](MatchRecord& r) { r.room += "x"; }, "Dice could not be verified: commitment"},
  };
  for (const Case& c : cases) {
    MatchRecord record = honestRecord();
    c.tamper(record);
    const Verdict verdict = verify(record);
    EXPECT_FALSE(verdict.verified()) << c.what;
    if (c.text) {
      EXPECT_EQ(verdictText(verdict), c.text) << c.what;
    }
  }
}

TEST(MatchRecordTest, ARecordReadsBackAsWrittenAndBadFilesSayWhy) {
  const MatchRecord record = honestRecord();
  std::string why;
  const auto back = readRecord(writeRecord(record), why);
  ASSERT_TRUE(back) << why;
  // Both sides are compared as written text, which covers whatever fields the writer puts out.
  EXPECT_EQ(writeRecord(*back), writeRecord(record));
  EXPECT_TRUE(verify(*back).verified());

  const std::pair<const char*, const char*> bad[] = {
      {"[1,2]", "a match record is one JSON object"},
      {"{", "a match record is one JSON object"},
      {R"({"room":"r","matchId":"1","commitment":"","seed":""})", "clientSeeds must be a list of texts"},
      {R"({"room":"r","matchId":"1","commitment":"","seed":"","clientSeeds":[],"draws":[{"n":0,"faces":6,"value":1}]})",
       "draws[0].n must be a whole number from 1 to 9223372036854775807"},
      {R"({"room":"r","matchId":"1","commitment":"","seed":"","clientSeeds":[],"draws":[{"n":1,"faces":6}]})",
       "draws[0].value must be a whole number from 1 to 255"},
      {R"({"room":5})", "room must be a text"},
  };
  for (const auto& [text, expected] : bad) {
    // Cleared so that a reason left by the previous case cannot satisfy this one.
    why.clear();
    EXPECT_FALSE(readRecord(text, why)) << text;
    EXPECT_EQ(why, expected) << text;
  }
}

}  // namespace
}  // namespace quorvana::fairdice

namespace quorvana::fairdice {
namespace {

TEST(DiceLedgerTest, ADeviceVerifiesWhatTheServersEventsBroughtAndSkipsGarbage) {
  const MatchRecord honest = honestRecord();
  DiceLedger ledger;
  ledger.matchStarted(honest.room, honest.matchId, honest.commitment);
  // A draw arrives as value;seat;number. These are an empty text, a 7 on six faces, a value that
  // is no number, a missing number, a draw number of 0 and an empty seat. The verdict at the end
  // also shows that refused events leave nothing behind in the ledger.
  for (const char* bad : {"", "7;0;1", "x;0;1", "3;0", "3;0;0", "3;;1"}) EXPECT_FALSE(ledger.draw(kRollFaces, bad)) << bad;
  for (const auto& draw : honest.draws) {
    ASSERT_TRUE(ledger.draw(draw.faces, std::to_string(draw.value) + ";" + std::to_string(draw.seat) + ";" +
                                            std::to_string(draw.n)));
  }
  EXPECT_TRUE(ledger.commitmentBeforeFirstRoll());
  EXPECT_FALSE(ledger.verdict());
  // A refused reveal must not stop the proper one that follows.
  EXPECT_FALSE(ledger.reveal("no separator"));
  ASSERT_TRUE(ledger.reveal(honest.seed + ";" + honest.clientSeeds[0] + "," + honest.clientSeeds[1]));
  ASSERT_TRUE(ledger.verdict());
  EXPECT_EQ(verdictText(*ledger.verdict()), "Dice verified");
}

}  // namespace
}  // namespace quorvana::fairdice
