#pragma once
// The dice of one match as a device saw them, and their check against the revealed seed: the
// seed must match the commitment published before the first roll, the draws must be numbered
// 1, 2, 3, ... with none left out (a server that drew again until it liked a value would
// skip numbers), and each value must be the stream's. The same check runs in the client at
// the end of a match and in `quorvana verify FILE`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana::fairdice {

struct RecordedDraw {
  std::uint64_t n = 0;  // the draw's number in the match's stream, from 1
  int faces = 6;        // 6 a roll, 5 an Arrow bonus
  int value = 0;
  int seat = -1;        // the player index it was drawn for (not part of the check)
};

struct MatchRecord {
  std::string room;
  std::string matchId;
  std::string commitment;  // hex, as read from the room before the first roll
  std::string seed;        // hex, revealed at the match's end
  std::vector<std::string> clientSeeds;  // in seat order, as the server used them
  std::vector<RecordedDraw> draws;       // in the order they arrived
};

struct Verdict {
  enum class Kind { Verified, BadSeed, BadCommitment, BadRoll };
  Kind kind = Kind::Verified;
  std::uint64_t roll = 0;  // BadRoll: the number of the first draw that fails
  std::string detail;      // for logs: what failed

  bool verified() const { return kind == Kind::Verified; }
};

Verdict verify(const MatchRecord& record);

// What the results window shows: "Dice verified", "Dice could not be verified: roll N", or
// "Dice could not be verified: commitment" when the seed itself is not the one committed to.
std::string verdictText(const Verdict& verdict);

// A match record as JSON text:
//   {"room":..., "matchId":..., "commitment": HEX, "seed": HEX, "clientSeeds": [HEX, ...],
//    "draws": [{"n": 1, "faces": 6, "value": 4, "seat": 0}, ...]}
// readRecord reports what is wrong in `why` instead of throwing.
std::optional<MatchRecord> readRecord(std::string_view text, std::string& why);
std::string writeRecord(const MatchRecord& record);

}  // namespace quorvana::fairdice
