#pragma once
// The record of one refereed match, as the server keeps it and a replay plays it: the set-up
// (variant, seats and who was a computer, the first seat, the stake), the committed dice (the
// commitment published before the first roll, the revealed seed, the client seeds) and every
// step the referee's match machine took, with its time, then the finishing order and prizes.
// Replaying the steps on the rules core gives every position of the match, the last one the
// board the match ended on; the rolls among them are the draws `quorvana verify` checks.
// Standard library, the rules core and the dice check only: the server and the viewer share it.
#include <cstdint>
#include <string>
#include <vector>

#include "fairdice/MatchRecord.h"
#include "rules/BoardState.h"

namespace quorvana::replay {

// One step of the match machine. `value` is the roll (1-6), the Arrow bonus (1-5), the pawn
// moved (0-3) or the pass's reason (rules::PassReason: 0 turn over, 1 ring ran out, 2 left).
enum class StepKind : std::uint8_t { Roll, Bonus, Move, Pass };

struct Step {
  StepKind kind = StepKind::Roll;
  std::uint8_t seat = 0;
  std::uint8_t value = 0;
  std::uint32_t atMs = 0;  // since the match started
  friend bool operator==(const Step&, const Step&) = default;
};

struct ReplaySeat {
  std::string name;       // the account id; a computer seat's "_BOT" name
  bool computer = false;
  int corner = 0;         // the board corner the seat played from (the rules depend on it)
  int place = 0;          // 1 first, ...; 0 no place (left)
  std::int64_t prize = 0;
  // The name the viewer shows, as the backend tells it with the record (a record file has
  // none): not part of the record itself.
  std::string displayName;
  friend bool operator==(const ReplaySeat&, const ReplaySeat&) = default;
};

struct MatchReplay {
  rules::Variant variant = rules::Variant::Classic;
  int first = 0;                 // the seat on turn first
  std::int64_t stake = 0;
  bool privateRoom = false;
  std::int64_t startedAt = 0;    // unix milliseconds
  std::vector<ReplaySeat> seats;  // in turn order
  std::string room, matchId;
  std::string commitment;        // hex, published before the first roll
  std::string seed;              // hex, revealed at the end
  std::vector<std::string> clientSeeds;  // in seat order
  std::vector<Step> steps;
  std::vector<int> order;        // the finishing order, first place first (seat indices)
  friend bool operator==(const MatchReplay&, const MatchReplay&) = default;

  std::uint32_t lengthMs() const { return steps.empty() ? 0 : steps.back().atMs; }
};

// The dice of the record as `quorvana verify` checks them: every roll and bonus, numbered.
fairdice::MatchRecord diceRecord(const MatchReplay& replay);

// Places and prizes from the finishing order, as the books pay them: a seat's place is its
// rank in `order`; the first place is paid `firstPrize`, the second `secondPrize`, and a
// computer keeps its place but is never paid.
void settlePlaces(MatchReplay& replay, std::int64_t firstPrize, std::int64_t secondPrize);

const char* variantName(rules::Variant variant);
// "Classic", "Master", "Quick", "Arrow"; false for anything else.
bool variantFromName(std::string_view name, rules::Variant& variant);

}  // namespace quorvana::replay
