#include "rules/ComputerMatch.h"

#include <cmath>

namespace quorvana::rules {
namespace {

// The frames until a wait of `seconds` is over: the clock, a whole number of frames on, has
// reached it (within the clock's 1e-9 s).
std::int64_t framesOf(double seconds, double frame) { return static_cast<std::int64_t>(std::ceil((seconds - 1e-9) / frame)); }

// Does a bonus move that waits `delay` after the bonus roll start before its turn's end, due
// `turnEndsIn` after the arrow landing?
bool startsInTime(double delay, double turnEndsIn, const ComputerTimings& timings) {
  const double frame = timings.frameSeconds;
  return framesOf(timings.rollSeconds, frame) + framesOf(delay, frame) < framesOf(turnEndsIn, frame);
}

// One roll of the seat on turn and its move, as the board controller plays it: a move that
// is chosen among several waits a computer delay (a read); one that moves by itself does not.
// Answers the move's outcome, or nothing when the roll moved nothing.
// `bonusEnd`: the seconds from the arrow landing to the turn's end, for a bonus roll.
bool rollAndMove(MatchMachine& match, ComputerDraws& draws, int value, MoveOutcome& outcome, ComputerMatchResult& result,
                 const ComputerTimings& timings, double bonusEnd = 0.0) {
  const int seat = match.turn();
  ++result.rolls;
  const Answer<RollStep> rolled = match.roll(seat, value);
  if (!rolled.ok() || match.awaiting() != Awaiting::Move) return false;
  const int pawn = match.computerMove();
  if (rolled.value.kind == RollStep::Kind::Choose) {
    const bool late = bonusEnd > 0.0 && !startsInTime(draws.delay(), bonusEnd, timings);
    ++draws.counter;
    if (late) return false;
  }
  Answer<MoveOutcome> moved = match.move(seat, pawn);
  if (!moved.ok()) return false;
  outcome = std::move(moved.value);
  return true;
}

}  // namespace

ComputerMatchResult playComputerMatch(const MatchSetup& setup, ComputerDraws draws, const ComputerTimings& timings,
                                      std::int64_t turnBound) {
  MatchSetup computers = setup;
  computers.computer.fill(true);
  MatchMachine match(computers);
  ComputerMatchResult result;
  MoveOutcome outcome;
  while (!match.over() && result.turns < turnBound) {
    const int seat = match.turn();
    ++draws.counter;  // the turn's first roll is scheduled
    for (;;) {
      if (!rollAndMove(match, draws, draws.diceValue(), outcome, result, timings)) break;
      if (outcome.seatFinished) break;
      if (outcome.extraRoll) {
        ++draws.counter;  // the further roll is scheduled
        continue;
      }
      if (outcome.arrowBonus) {
        const double end = outcome.turnEndsIn;
        rollAndMove(match, draws, draws.arrowBonus(), outcome, result, timings, end);
      }
      break;
    }
    ++result.turns;
    // A seat that finished has handed its turn on already.
    if (!match.over() && match.turn() == seat) match.pass(seat, PassReason::TurnOver);
  }
  result.ended = match.over();
  result.order = match.finishedOrder();
  result.hash = match.hash();
  return result;
}

}  // namespace quorvana::rules
