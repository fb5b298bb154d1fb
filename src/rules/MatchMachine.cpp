/*
 * Runs a match by checking each step against the held BoardState and only then letting the rules
 * functions change it. A roll goes through afterRoll, and the pawns it names are kept beside the
 * state; move accepts a pawn only from that kept list, and computerMove picks from it. A move
 * empties the list, and a seat that finished by it hands its turn on at once. Other turn ends wait
 * for the driver to call pass. The set-up constructor, pass and passIfDueNow all start a turn
 * through beginTurn.
 */
#include "rules/MatchMachine.h"

#include <algorithm>

#include "rules/StateHash.h"

namespace quorvana::rules {

std::string_view refusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::None: return "accepted";
    case Refusal::MatchOver: return "the match is over";
    case Refusal::BadSeat: return "no such seat plays";
    case Refusal::NotOnTurn: return "the seat is not on turn";
    case Refusal::NotAwaited: return "the turn waits for another step";
    case Refusal::BadValue: return "the dice value is out of range";
    case Refusal::BadPawn: return "no such pawn";
    case Refusal::IllegalMove: return "the pawn may not move by the roll";
  }
  // Reached only by a value outside the enum, for example one cast from a number; the named
  // refusals have all returned above.
  return "unknown refusal";
}

std::array<int, kSeats> gameCorners(int seats) {
  // Seats 0 and 1 get the facing corners 0 and 2. The two unused seats take 1 and 3, so no corner
  // appears twice.
  if (seats == 2) return {0, 2, 1, 3};
  return {0, 1, 2, 3};
}

MatchMachine::MatchMachine(const MatchSetup& setup) {
  // Out-of-range setups are pulled into range, not refused: 1 seat becomes 2, and 7 become kSeats.
  state_ = BoardState::start(setup.variant, std::clamp(setup.seats, 2, kSeats));
  // Covers the seats outside a smaller match too, because stateHash reads corner and bot of every
  // seat. Two machines must be given the same values there to hash alike.
  for (int s = 0; s < kSeats; ++s) {
    state_.seats[static_cast<std::size_t>(s)].bot = setup.computer[static_cast<std::size_t>(s)];
    state_.seats[static_cast<std::size_t>(s)].corner = std::clamp(setup.corners[static_cast<std::size_t>(s)], 0, kSeats - 1);
  }
  beginTurn(std::clamp(setup.first, 0, state_.seatCount - 1));
}

MatchMachine::MatchMachine(const BoardState& state) : state_(state) {}

namespace {

// The refusal of a step by `seat`, which must be the seat on turn; None when it may act.
Refusal seatRefusal(const BoardState& state, int seat) {
  if (state.awaiting == Awaiting::Over) return Refusal::MatchOver;
  // The range test has to come before the lookup, since seat may be any number and indexes the
  // array.
  if (seat < 0 || seat >= state.seatCount || !state.seats[static_cast<std::size_t>(seat)].playing) return Refusal::BadSeat;
  if (seat != state.turn) return Refusal::NotOnTurn;
  return Refusal::None;
}

}  // namespace

Answer<RollStep> MatchMachine::roll(int seat, int value) {
  Answer<RollStep> answer;
  answer.refusal = seatRefusal(state_, seat);
  if (!answer.ok()) return answer;
  const bool bonus = state_.awaiting == Awaiting::BonusRoll;
  if (state_.awaiting != Awaiting::Roll && !bonus) {
    answer.refusal = Refusal::NotAwaited;
    return answer;
  }
  // The upper bound depends on the step awaited: a 6 is accepted for an ordinary roll and refused
  // as BadValue for a bonus roll.
  if (value < 1 || value > (bonus ? 5 : 6)) {
    answer.refusal = Refusal::BadValue;
    return answer;
  }
  answer.value = afterRoll(state_, value);
  stepKind_ = answer.value.kind;
  // The cap keeps the copy inside stepPawns_, which has room for kPawns entries.
  stepCount_ = std::min(answer.value.pawns.size(), stepPawns_.size());
  std::copy_n(answer.value.pawns.begin(), stepCount_, stepPawns_.begin());
  return answer;
}

Answer<MoveOutcome> MatchMachine::move(int seat, int pawn) {
  Answer<MoveOutcome> answer;
  answer.refusal = seatRefusal(state_, seat);
  if (!answer.ok()) return answer;
  if (state_.awaiting != Awaiting::Move) {
    answer.refusal = Refusal::NotAwaited;
  } else if (pawn < 0 || pawn >= kPawns) {
    answer.refusal = Refusal::BadPawn;
  } else if (!held(pawn)) {
    answer.refusal = Refusal::IllegalMove;
  }
  if (!answer.ok()) return answer;
  answer.value = applyMove(state_, {seat, pawn}, state_.roll);
  // The roll is spent. The outcome is already stored, so it describes the mover's step even when
  // the next line gives the turn to another seat; callers must read turn() again afterwards.
  stepCount_ = 0;
  passIfDueNow();
  return answer;
}

Answer<TurnChange> MatchMachine::pass(int seat, PassReason reason) {
  Answer<TurnChange> answer;
  const int from = state_.turn;
  // A seat may leave while another is on turn, so this branch makes its own checks and never
  // answers NotOnTurn.
  if (reason == PassReason::Left) {
    if (state_.awaiting == Awaiting::Over) {
      answer.refusal = Refusal::MatchOver;
    } else if (seat < 0 || seat >= state_.seatCount || !state_.seats[static_cast<std::size_t>(seat)].playing) {
      answer.refusal = Refusal::BadSeat;
    }
    if (!answer.ok()) return answer;
    leaveMatch(state_, seat);
    // The turn moves on only if the leaver held it. When seat 2 leaves during seat 0's turn, from
    // and to are both 0.
    if (seat == from && state_.awaiting != Awaiting::Over) beginTurn(nextPlayingSeat(state_, seat));
  } else {
    answer.refusal = seatRefusal(state_, seat);
    // An arrow landing's end is due whatever its bonus roll and move are doing.
    if (answer.ok() && reason == PassReason::TurnOver && state_.awaiting != Awaiting::TurnEnd && !state_.bonusTurn)
      answer.refusal = Refusal::NotAwaited;
    if (!answer.ok()) return answer;
    beginTurn(nextPlayingSeat(state_, seat));
  }
  stepCount_ = 0;
  answer.value = TurnChange{from, state_.turn, state_.awaiting == Awaiting::Over};
  return answer;
}

bool MatchMachine::held(int pawn) const {
  // The roll's movable pawns were found when it was rolled, and nothing has moved since; a
  // joint that moves by itself is listed by one pawn, and its partner moves it as well.
  const std::span<const int> movable(stepPawns_.data(), stepCount_);
  // Indexes the pawn, so move checks its range first. If pawns 1 and 3 are joined and only 1 is
  // listed, asking for 3 finds its partner 1 and is accepted.
  const int partner = state_.pawn({state_.turn, pawn}).partner;
  return std::find(movable.begin(), movable.end(), pawn) != movable.end() ||
         (partner >= 0 && std::find(movable.begin(), movable.end(), partner) != movable.end());
}

void MatchMachine::passIfDueNow() {
  // Only a finished seat leaves its turn with nothing awaited of it: the next seat plays at once.
  const int seat = state_.turn;
  if (state_.awaiting == Awaiting::TurnEnd && !state_.seats[static_cast<std::size_t>(seat)].playing)
    beginTurn(nextPlayingSeat(state_, seat));
}

std::vector<int> MatchMachine::legalMoves() const {
  if (state_.awaiting != Awaiting::Move) return {};
  // Worked out afresh from the state, because the kept list may name just one pawn of a joint that
  // moves by itself.
  const PawnList movable = movablePawns(state_, state_.turn, state_.roll);
  return {movable.begin(), movable.end()};
}

int MatchMachine::computerMove() const {
  if (state_.awaiting != Awaiting::Move || stepCount_ == 0) return -1;
  if (stepKind_ == RollStep::Kind::Only) return stepPawns_[0];
  return chooseMove(state_, state_.turn, std::span<const int>(stepPawns_.data(), stepCount_), state_.roll);
}

std::vector<int> MatchMachine::finishedOrder() const {
  // The count is clamped because it is used as an iterator offset; a set-up state with a count out
  // of range must not lead past the array.
  return {state_.finishOrder.begin(), state_.finishOrder.begin() + std::clamp(state_.finishedSeats, 0, kSeats)};
}

void MatchMachine::beginTurn(int seat) {
  // startTurn comes first because it may leave the match Over, and then no lock is to be opened.
  startTurn(state_, seat);
  if (state_.awaiting != Awaiting::Over) openHomeLocksIfStuck(state_);
}

std::uint64_t MatchMachine::hash() const { return stateHash(state_); }

}  // namespace quorvana::rules
