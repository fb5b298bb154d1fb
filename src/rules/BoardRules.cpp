/*
 * Holds the rules of the board as functions over one BoardState: which moves are allowed, what a
 * roll or a move does, and when the match ends. A turn runs through startTurn, afterRoll and
 * applyMove, and each leaves in state.awaiting what must come next. canMove changes nothing, and
 * applyMove does not repeat all its checks, so canMove has to be asked first. A pawn is recorded
 * twice, by its position and in the cell lists, and both must change together. A joint is a link
 * held by both partners, one of them marked as leading.
 */
#include "rules/BoardRules.h"

#include <algorithm>
#include <array>
#include <climits>

namespace quorvana::rules {
namespace {

// Only the front pawn is looked at, so a joint that landed behind a single pawn does not head the
// cell.
bool headsJoint(const BoardState& state, const std::vector<PawnId>& cell) {
  return !cell.empty() && state.inJoint(cell.front());
}

// Sends a pawn to the yard and its joint partner with it. For joined pawns 1 and 2, sending 1
// records it, cuts the link of 2 and calls again for 2, which then has no partner, so the
// recursion ends; captured lists 1, then 2.
void sendHome(BoardState& state, PawnId id, MoveOutcome& out) {
  PawnState& p = state.pawn(id);
  const int partner = p.partner;
  // The cell is found from the position, so the pawn must leave it before the reset below wipes
  // the position.
  if (const int cell = state.cellAt(id.seat, p.position); cell >= 0) std::erase(state.cells[static_cast<std::size_t>(cell)], id);
  p = PawnState{};
  out.captured.push_back(id);
  if (partner < 0) return;
  state.pawn(PawnId{id.seat, partner}).partner = -1;  // a pawn in the yard is never in a joint
  sendHome(state, PawnId{id.seat, partner}, out);
}

// The arrival of one pawn on the cell it moved to.
void arrive(BoardState& state, PawnId id, MoveOutcome& out) {
  SeatState& seat = state.seats[static_cast<std::size_t>(id.seat)];
  const int position = state.pawn(id).position;
  const int cellIndex = state.cellAt(id.seat, position);
  auto& cell = state.cells[static_cast<std::size_t>(cellIndex)];
  // Added only if not listed yet, so a pawn stands in a cell once.
  if (std::find(cell.begin(), cell.end(), id) == cell.end()) cell.push_back(id);
  PawnState& me = state.pawn(id);
  if (me.partner >= 0 && !me.leads) return;  // the leading pawn acts for the pair

  const bool master = state.variant == Variant::Master;
  // On a safe cell nobody is captured and no joint is formed; a joint landing there falls apart
  // into two single pawns.
  if (isSafeCell(cellIndex)) {
    if (me.partner >= 0) {
      PawnState& other = seat.pawns[static_cast<std::size_t>(me.partner)];
      other.partner = -1;
      other.leads = false;
      me.partner = -1;
      me.leads = false;
      out.jointBroken = true;
    }
  } else {
    // The pawns that stood here before, latest arrival first.
    std::array<PawnId, kSeats * kPawns> before{};
    // The loop works on a copy, because captures take pawns out of the cell while it runs.
    std::size_t count = 0;
    for (PawnId p : cell)
      if (p != id && count < before.size()) before[count++] = p;
    while (count > 0) {
      const PawnId other = before[--count];
      if (std::find(cell.begin(), cell.end(), other) == cell.end()) continue;  // went with its partner
      if (other.seat == id.seat) {
        // A joint is two single pawns that belong to each other: a pawn already in a joint
        // (a joint that landed on this seat's single pawn leaves three here) takes no other.
        if (master && me.partner < 0 && state.pawn(other).partner < 0) {
          // Both sides of the link are set together, and the pawn that just arrived leads.
          me.partner = other.pawn;
          me.leads = true;
          state.pawn(other).partner = id.pawn;
          state.pawn(other).leads = false;
          out.jointWith = other;
        }
        continue;
      }
      // Outside Master, two pawns of one seat on the cell protect each other and only a lone one
      // is sent home. In Master numbers do not help.
      const auto sameSeat = std::count_if(cell.begin(), cell.end(), [&](PawnId p) { return p.seat == other.seat; });
      if (sameSeat == 1 || master) {
        state.extraRoll = true;
        // A capture also opens the home stretch for the capturing seat; canMove reads this while
        // homeLocks is on.
        seat.canEnterHome = true;
        sendHome(state, other, out);
      }
    }
  }
  if (position == kHome) {
    out.arrivedHome += 1;
    seat.finishedPawns += 1;
    // The return keeps the last pawn a seat needs from earning an extra roll; an earlier one earns
    // it below.
    if (seat.finishedPawns == pawnsToFinish(state.variant)) {
      out.seatFinished = true;
      return;
    }
    state.extraRoll = true;
  }
}

// The seat has all its needed pawns home: out of play, next in the finishing order.
void finishSeat(BoardState& state, int seat) {
  SeatState& s = state.seats[static_cast<std::size_t>(seat)];
  // Keeps a seat from entering the finishing order twice.
  if (!s.playing) return;
  s.playing = false;
  if (state.finishedSeats < kSeats) state.finishOrder[static_cast<std::size_t>(state.finishedSeats++)] = static_cast<std::int8_t>(seat);
}

// With fewer than two seats playing the match is over; the one still playing takes the last
// place. True when it is over.
bool endIfDecided(BoardState& state) {
  // The last place has been given by then and must not be given again.
  if (state.awaiting == Awaiting::Over) return true;
  if (playingSeats(state) >= 2) return false;
  state.awaiting = Awaiting::Over;
  state.roll = 0;
  for (int s = 0; s < state.seatCount; ++s)
    if (state.seats[static_cast<std::size_t>(s)].playing && state.finishedSeats < kSeats)
      state.finishOrder[static_cast<std::size_t>(state.finishedSeats++)] = static_cast<std::int8_t>(s);
  return true;
}

// What the state awaits after a step that ended the seat's play.
void awaitTurnEndOrOver(BoardState& state) {
  state.roll = 0;
  if (!endIfDecided(state)) state.awaiting = Awaiting::TurnEnd;
}

}  // namespace

bool canMove(const BoardState& state, PawnId id, int value, MoveCheckTrace trace, void* context) {
  const auto note = [&](MoveCheck check, std::size_t pawns) {
    if (trace) trace(context, check, static_cast<int>(pawns));
  };
  if (value < 1 || value > 6 || id.seat < 0 || id.seat >= kSeats || id.pawn < 0 || id.pawn >= kPawns) return false;
  const PawnState& me = state.pawn(id);
  if (me.position < 0) return value == 6;  // leaving the yard takes a 6
  int steps = value;
  const bool joint = me.partner >= 0;
  if (joint) {
    if (steps % 2 != 0) return false;  // a joint moves by half an even roll
    // A joint on entry 10 with a 4 goes 2 steps, to 12.
    steps /= 2;
  }
  const int destination = me.position + steps;
  // Without a trace the checks that need no cell come first; with one they come last, after
  // the cells' checks that the board's log reports.
  const bool lockedOut = destination > kLastRingEntry && state.homeLocks && !state.seats[static_cast<std::size_t>(id.seat)].canEnterHome;
  if (!trace && (me.position == kHome || destination > kHome || lockedOut)) return false;
  if (const int cell = state.cellAt(id.seat, destination); cell >= 0) {
    const auto& there = state.cell(cell);
    note(MoveCheck::DestinationCount, there.size());
    if (there.size() == 2 && headsJoint(state, there)) {
      note(MoveCheck::OntoJoint, there.size());
      if (!joint) return false;  // a single pawn never lands on a joint
      note(MoveCheck::JointOntoJoint, there.size());
      return there.front().seat != id.seat;  // a joint may land on another seat's joint
    }
  }
  // Runs up to and including the destination, so three pawns there headed by a joint, which the
  // test for exactly two lets by, still block.
  for (int i = 1; i <= steps; ++i) {
    const int cell = state.cellAt(id.seat, me.position + i);
    if (cell < 0) continue;
    const auto& passed = state.cell(cell);
    note(MoveCheck::PassedCount, passed.size());
    // A single pawn is passed freely, and so are two or more that no joint heads.
    if (passed.size() < 2) continue;
    note(MoveCheck::PassedCrowded, passed.size());
    if (headsJoint(state, passed)) {
      note(MoveCheck::Blockade, passed.size());
      return false;
    }
  }
  // Needed for a traced call, which skipped these tests above.
  if (me.position == kHome) return false;
  if (destination > kHome) return false;  // home takes the exact count
  return !lockedOut;
}

// Names the first reason that fits. Blocked is what remains when canMove refuses for none of the
// reasons tested before it.
MoveRefusal whyNotMove(const BoardState& state, PawnId id, int value) {
  if (value < 1 || value > 6) return MoveRefusal::BadValue;
  if (id.seat < 0 || id.seat >= kSeats || id.pawn < 0 || id.pawn >= kPawns) return MoveRefusal::BadPawn;
  const PawnState& me = state.pawn(id);
  if (me.position < 0 && value != 6) return MoveRefusal::InYard;
  if (me.position >= 0 && me.partner >= 0 && value % 2 != 0) return MoveRefusal::OddJoint;
  if (me.position == kHome || (me.position >= 0 && me.position + (me.partner >= 0 ? value / 2 : value) > kHome))
    return MoveRefusal::PastRoute;
  return canMove(state, id, value) ? MoveRefusal::None : MoveRefusal::Blocked;
}

std::string_view moveRefusalText(MoveRefusal refusal) {
  switch (refusal) {
    case MoveRefusal::None: return "";
    case MoveRefusal::BadValue: return "not a dice value";
    case MoveRefusal::BadPawn: return "no such pawn";
    case MoveRefusal::InYard: return "a pawn leaves the yard only with a 6";
    case MoveRefusal::OddJoint: return "a joint moves only with an even value";
    case MoveRefusal::PastRoute: return "the move leaves the pawn's route";
    case MoveRefusal::Blocked: return "a joint or the home lock is in the way";
  }
  return "";
}

std::vector<int> movablePawns(const BoardState& state, int seat, int value) {
  std::vector<int> out;
  for (int k = 0; k < kPawns; ++k)
    if (canMove(state, PawnId{seat, k}, value)) out.push_back(k);
  return out;
}

// Rates a move for chooseMove. The first rule that fits decides, so the order of the tests
// matters: reaching home gives 1000, joining an own pawn 700, landing on another seat's pawn 500,
// reaching a safe cell 400, leaving the yard 300, and giving up a safe cell for none of these
// -100.
int moveScore(const BoardState& state, PawnId id, int value) {
  const PawnState& me = state.pawn(id);
  if (me.position < 0) return value == 6 ? 300 : 0;
  // Pawns out of the yard all score the same here, so chooseMove takes the first of them.
  if (state.variant == Variant::Quick && state.seats[static_cast<std::size_t>(state.turn)].canEnterHome) return 500;
  const int destination = me.position + (me.partner >= 0 ? value / 2 : value);
  if (destination == kHome) return 1000;
  const int here = state.cellAt(id.seat, me.position);
  const int there = state.cellAt(id.seat, destination);
  const bool onSafeCell = here >= 0 && isSafeCell(here);
  // Tested before the pawns on the cell, so moving from an open cell to a safe one that holds an
  // own pawn gives 400, not 700.
  if (!onSafeCell && there >= 0 && isSafeCell(there)) return 400;
  if (there >= 0) {
    bool own = false;
    bool other = false;
    for (PawnId p : state.cell(there)) {
      if (p == id) continue;
      (p.seat == id.seat ? own : other) = true;
    }
    if (own) return 700;
    if (other) return 500;
  }
  return onSafeCell ? -100 : 0;
}

int chooseMove(const BoardState& state, int seat, std::span<const int> pawns, int value) {
  int best = -1;
  int bestScore = INT_MIN;
  for (int k : pawns) {
    const int score = moveScore(state, PawnId{seat, k}, value);
    // Only a higher score replaces the best, so ties go to the earlier pawn: scores 0, 400, 400
    // pick the second. An empty list gives -1.
    if (best < 0 || score > bestScore) {
      best = k;
      bestScore = score;
    }
  }
  return best;
}

void sendToYard(BoardState& state, PawnId id) {
  // A pawn already in the yard is left alone, so leaveMatch can go through all pawns even when one
  // has gone with its partner.
  if (id.seat < 0 || id.seat >= kSeats || id.pawn < 0 || id.pawn >= kPawns || state.pawn(id).position < 0) return;
  MoveOutcome ignored;
  sendHome(state, id, ignored);
}

RollStep afterRoll(BoardState& state, int value) {
  RollStep step;
  // Read before awaiting is overwritten below.
  const bool bonus = state.awaiting == Awaiting::BonusRoll;
  state.roll = 0;
  state.awaiting = Awaiting::TurnEnd;
  if (value == 6) {
    state.extraRoll = true;
    // The third 6 in a row takes back the extra roll and ends the turn without a move; the first
    // and second go on.
    if (++state.sixesInRow == 3) {
      state.extraRoll = false;
      step.kind = RollStep::Kind::ThirdSix;
      step.turnEndsIn = 1.0;
      return step;
    }
  } else {
    state.sixesInRow = 0;
    state.extraRoll = false;
  }
  const int seat = state.turn;
  std::array<int, kPawns> movable{};
  std::size_t count = 0;
  for (int k = 0; k < kPawns; ++k)
    if (canMove(state, PawnId{seat, k}, value)) movable[count++] = k;
  // Partners stand on one cell and get the same answer from canMove, so if the second of two
  // movable pawns is joined, the first is its partner.
  if (count == 2 && state.inJoint(PawnId{seat, movable[1]})) {
    // The two movable pawns are the pair: it moves by itself, on the pawn that does not lead.
    const PawnState& last = state.pawn(PawnId{seat, movable[1]});
    step.kind = RollStep::Kind::Only;
    // With pawns 1 and 3 joined and 3 leading, the step names 1.
    step.pawns = {last.leads ? last.partner : movable[1]};
  } else if (count >= 1) {
    step.kind = count == 1 ? RollStep::Kind::Only : RollStep::Kind::Choose;
    step.pawns.assign(movable.begin(), movable.begin() + static_cast<std::ptrdiff_t>(count));
  }
  // No pawn can move, so awaiting stays TurnEnd, even after a 6. A bonus roll then ends the turn
  // without the wait.
  if (step.kind == RollStep::Kind::NoMove) {
    step.turnEndsIn = bonus ? 0.0 : 1.0;
  } else {
    state.awaiting = Awaiting::Move;
    state.roll = value;
  }
  return step;
}

// Carries out a move that canMove has allowed. It tests the ranges, the 6 for leaving the yard,
// the joint's even roll and the end of the route itself, but not blockades or the home lock. A
// move refused here leaves the state unchanged, roll and awaiting included.
MoveOutcome applyMove(BoardState& state, PawnId id, int value) {
  MoveOutcome out;
  if (id.seat < 0 || id.seat >= kSeats || id.pawn < 0 || id.pawn >= kPawns || value < 1 || value > 6) return out;
  PawnState& me = state.pawn(id);
  out.from = me.position;
  if (me.position < 0) {
    if (value != 6) return out;
    state.place(id, 0);
    out.to = 0;
    out.cellsPassed = {0};
    out.applied = true;
    arrive(state, id, out);
  } else {
    const bool joint = me.partner >= 0;
    if (joint && value % 2 != 0) return out;
    const int steps = joint ? value / 2 : value;
    if (me.position + steps > kHome) return out;
    out.applied = true;
    // Either pawn of a joint may be named by the caller; who leads is worked out here.
    const PawnId leader = joint && !me.leads ? PawnId{id.seat, me.partner} : id;
    const PawnId follower = joint ? (leader == id ? PawnId{id.seat, me.partner} : id) : PawnId{};
    for (PawnId p : {leader, follower}) {
      if (!p.valid()) continue;
      if (const int cell = state.cellAt(p.seat, state.pawn(p).position); cell >= 0) std::erase(state.cells[static_cast<std::size_t>(cell)], p);
      state.pawn(p).position += steps;
    }
    // These are route entries, not cell numbers: 2 steps from 10 give 11 and 12.
    for (int i = 1; i <= steps; ++i) out.cellsPassed.push_back(out.from + i);
    out.to = out.from + steps;
    arrive(state, leader, out);
    // The partner lands after the leader: still in the joint it only adds itself; after the
    // joint fell apart on a safe cell its arrival, as a single pawn, goes on with the turn.
    if (follower.valid()) arrive(state, follower, out);
  }
  state.roll = 0;
  // Comes before the extra roll and the arrow bonus, as a seat that has finished gets neither.
  if (out.seatFinished) {
    finishSeat(state, id.seat);
    awaitTurnEndOrOver(state);
    return out;
  }
  if (state.bonusTurn) {
    // The bonus move counts (captures, home) but neither rolls again nor ends the turn: the
    // end due since the arrow landing stands.
    out.bonusMove = true;
    state.extraRoll = false;
    state.awaiting = Awaiting::TurnEnd;
    return out;
  }
  // The extra roll goes before the arrow: after a 6, a capture or a pawn reaching home, landing on
  // an arrow cell gives no bonus.
  out.extraRoll = state.extraRoll;
  if (out.extraRoll) {
    state.awaiting = Awaiting::Roll;
    return out;
  }
  const bool arrow = state.variant == Variant::Arrow && isArrowCell(state.cellAt(id.seat, out.to));
  out.arrowBonus = arrow;
  out.turnEndsIn = arrow ? 3.0 : 1.0;
  // afterRoll sees BonusRoll next, and bonusTurn makes the move after it end the turn. startTurn
  // clears the flag.
  state.bonusTurn = arrow;
  state.awaiting = arrow ? Awaiting::BonusRoll : Awaiting::TurnEnd;
  return out;
}

// Moves the pawn but leaves the turn as it stood: applyMove runs in full, then the turn, roll,
// finishing order and playing flags are put back from the copy. The pawns, the cells, the finished
// pawn counts and canEnterHome keep their new values.
MoveOutcome applyLateMove(BoardState& state, PawnId id, int value) {
  const BoardState before = state;
  MoveOutcome out = applyMove(state, id, value);
  state.turn = before.turn;
  state.sixesInRow = before.sixesInRow;
  state.extraRoll = before.extraRoll;
  state.awaiting = before.awaiting;
  state.roll = before.roll;
  state.bonusTurn = before.bonusTurn;
  state.finishOrder = before.finishOrder;
  state.finishedSeats = before.finishedSeats;
  for (int s = 0; s < kSeats; ++s)
    state.seats[static_cast<std::size_t>(s)].playing = before.seats[static_cast<std::size_t>(s)].playing;
  return out;
}

int playingSeats(const BoardState& state) {
  int playing = 0;
  for (int s = 0; s < state.seatCount; ++s) playing += state.seats[static_cast<std::size_t>(s)].playing ? 1 : 0;
  return playing;
}

// Tries the seats in order and comes to the given one last, so a lone player gets its own number
// back. In a match of 4, seat 3 leads to (3 + 1) % 4 = 0; adding count before the second remainder
// keeps a negative seat in range.
int nextPlayingSeat(const BoardState& state, int seat) {
  const int count = state.seatCount;
  if (count <= 0) return seat;
  for (int step = 1; step <= count; ++step) {
    const int next = ((seat + step) % count + count) % count;
    if (state.seats[static_cast<std::size_t>(next)].playing) return next;
  }
  return seat;
}

bool seatCanMove(const BoardState& state, int seat) {
  for (int k = 0; k < kPawns; ++k)
    for (int value = 1; value <= 6; ++value)
      if (canMove(state, {seat, k}, value)) return true;
  return false;
}

// Opens the home stretch for each playing seat that no value from 1 to 6 could move. The result
// has one bit per seat opened: seats 0 and 2 give 1 + 4 = 5.
unsigned openHomeLocksIfStuck(BoardState& state) {
  if (!state.homeLocks) return 0;
  unsigned opened = 0;
  for (int s = 0; s < state.seatCount; ++s) {
    SeatState& seat = state.seats[static_cast<std::size_t>(s)];
    if (!seat.playing || seat.canEnterHome || seatCanMove(state, s)) continue;
    seat.canEnterHome = true;
    opened |= 1u << s;
  }
  return opened;
}

void startTurn(BoardState& state, int seat) {
  state.turn = seat;
  state.sixesInRow = 0;
  state.extraRoll = false;
  state.bonusTurn = false;
  state.roll = 0;
  state.awaiting = Awaiting::Roll;
  // Comes last, so that Over replaces Roll when fewer than two seats play.
  endIfDecided(state);
}

void leaveMatch(BoardState& state, int seat) {
  if (seat < 0 || seat >= state.seatCount) return;
  SeatState& s = state.seats[static_cast<std::size_t>(seat)];
  if (!s.playing) return;
  // Cleared before endIfDecided counts the seats still playing. The seat that leaves is not
  // entered in the finishing order.
  s.playing = false;
  for (int k = 0; k < kPawns; ++k) sendToYard(state, {seat, k});
  endIfDecided(state);
}

}  // namespace quorvana::rules
