#include "rules/ComputerMatch.h"

namespace quorvana::rules {
namespace {

// One roll of the seat on turn and its move, as the board controller plays it: a move that
// is chosen among several waits a computer delay (a read); one that moves by itself does not.
// Answers the move's outcome, or nothing when the roll moved nothing.
bool rollAndMove(MatchMachine& match, ComputerDraws& draws, int value, MoveOutcome& outcome, ComputerMatchResult& result) {
  const int seat = match.turn();
  ++result.rolls;
  const Answer<RollStep> rolled = match.roll(seat, value);
  if (!rolled.ok() || match.awaiting() != Awaiting::Move) return false;
  const int pawn = match.computerMove();
  if (rolled.value.kind == RollStep::Kind::Choose) ++draws.counter;
  Answer<MoveOutcome> moved = match.move(seat, pawn);
  if (!moved.ok()) return false;
  outcome = std::move(moved.value);
  return true;
}

}  // namespace

ComputerMatchResult playComputerMatch(const MatchSetup& setup, ComputerDraws draws, std::int64_t turnBound) {
  MatchSetup computers = setup;
  computers.computer.fill(true);
  MatchMachine match(computers);
  ComputerMatchResult result;
  MoveOutcome outcome;
  while (!match.over() && result.turns < turnBound) {
    const int seat = match.turn();
    ++draws.counter;  // the turn's first roll is scheduled
    for (;;) {
      if (!rollAndMove(match, draws, draws.diceValue(), outcome, result)) break;
      if (outcome.seatFinished) break;
      if (outcome.extraRoll) {
        ++draws.counter;  // the further roll is scheduled
        continue;
      }
      if (outcome.arrowBonus) rollAndMove(match, draws, draws.arrowBonus(), outcome, result);
      break;
    }
    ++result.turns;
    // A seat that finished has handed its turn on already.
    if (!match.over() && match.turn() == seat && match.awaiting() == Awaiting::TurnEnd) match.pass(seat, PassReason::TurnOver);
  }
  result.ended = match.over();
  result.order = match.finishedOrder();
  result.hash = match.hash();
  return result;
}

}  // namespace quorvana::rules
