#pragma once
// The rules of the board as pure functions on a BoardState: which pawns may move by a roll,
// what a move does (cells passed, captures, joints, home, a further roll, a finished seat),
// the computer's choice, and the turn's next step. Standard library only; the pawn components
// play the outcome (slides, sounds, rings).
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rules/BoardState.h"

namespace quorvana::rules {

// What canMove looked at, in order, for a caller that reports its checks (the board's log):
// the pawns on the destination cell, a destination held by a joint, a joint that may land on
// it, the pawns on each cell passed, a cell passed with two or more pawns, and a blockade.
enum class MoveCheck { DestinationCount, OntoJoint, JointOntoJoint, PassedCount, PassedCrowded, Blockade };
using MoveCheckTrace = void (*)(void* context, MoveCheck check, int pawnsOnCell);

// May pawn `id` move by the full dice `value` (a joint moves by half an even value)? A pawn
// leaves the yard only with a 6, reaches home by the exact count, never passes a joint nor
// lands as a single pawn on one, and with home locks enters the home stretch only once open.
bool canMove(const BoardState& state, PawnId id, int value, MoveCheckTrace trace = nullptr, void* context = nullptr);
// Why canMove refuses a move, for the callers that say so (a replayed move that is dropped).
enum class MoveRefusal : std::uint8_t {
  None,
  BadValue,   // not a dice value (1-6)
  BadPawn,    // no such seat or pawn
  InYard,     // leaving the yard takes a 6
  OddJoint,   // a joint moves by half an even value
  PastRoute,  // past home, or already home
  Blocked,    // a joint in the way or on the destination, or the home lock
};
MoveRefusal whyNotMove(const BoardState& state, PawnId id, int value);
// "a pawn leaves the yard only with a 6", ...; "" for None.
std::string_view moveRefusalText(MoveRefusal refusal);

// The pawns of `seat` that may move by `value`, in pawn order.
std::vector<int> movablePawns(const BoardState& state, int seat, int value);

// The computer's score of moving `id` by `value`; the highest scoring pawn moves, ties keep
// the earlier pawn.
int moveScore(const BoardState& state, PawnId id, int value);
// The computer's pawn among `pawns` of `seat` (-1 when empty).
int chooseMove(const BoardState& state, int seat, std::span<const int> pawns, int value);
inline int chooseMove(const BoardState& state, int seat, const std::vector<int>& pawns, int value) {
  return chooseMove(state, seat, std::span<const int>(pawns), value);
}

// What follows a roll of `value` by the seat on turn.
struct RollStep {
  enum class Kind {
    ThirdSix,  // the third six in a row forfeits the roll: the turn ends in 1 s
    NoMove,    // nothing may move: the turn ends in 1 s
    Only,      // one pawn (or one joint) may move: it moves by itself
    Choose,    // a human taps one, a computer takes chooseMove's after its delay
  };
  Kind kind = Kind::NoMove;
  std::vector<int> pawns;  // Only: the pawn to move; Choose: the movable pawns
  // ThirdSix, NoMove: seconds to the end of the turn (0 after a bonus roll: the end due since
  // the arrow landing stands).
  double turnEndsIn = 0.0;
};
// Applies the roll to the sixes in a row and the further-roll flag and says what comes next;
// the state then awaits a move by the held roll, or the turn's end. A roll while a bonus roll
// is awaited is the bonus roll (1-5).
RollStep afterRoll(BoardState& state, int value);

struct MoveOutcome {
  bool applied = false;          // false: the move does not fit (nothing changed)
  int from = kYard;
  int to = kYard;
  std::vector<int> cellsPassed;  // route entries entered, in order (ends on `to`)
  std::vector<PawnId> captured;  // sent back to their yards (a joint's partner too)
  PawnId jointWith;              // the pawn a new joint formed with, if any
  bool jointBroken = false;      // a moving joint fell apart on a safe cell
  int arrivedHome = 0;           // pawns that reached home (a joint brings two)
  bool seatFinished = false;     // the mover's seat has all its needed pawns home
  bool extraRoll = false;        // the seat rolls again (a six, a capture, a pawn home)
  bool arrowBonus = false;       // Arrow: an arrow landing gives a bonus move (no extra roll)
  bool bonusMove = false;        // this was the bonus move: it neither rolls again nor ends the turn
  // With no further roll: seconds to the end of the turn (0 for a bonus move, whose end is
  // due since the arrow landing, and for a finished seat, whose turn ends at once).
  double turnEndsIn = 0.0;
};
// Moves pawn `id` (and its joint partner) by `value` and applies the arrival: captures,
// joints, home locks, finished pawns, a finished seat (out of play, in the finishing order),
// and what the state awaits next. The move must fit the route (canMove decides whether it is
// allowed; callers ask it first); one that does not fit changes nothing.
MoveOutcome applyMove(BoardState& state, PawnId id, int value);
// A move whose turn is over by the time it arrives (the board plays moves as slides): its
// position counts (captures, joints, pawns home) but nothing of the turn under way changes,
// and a seat it finishes is not placed, as no turn of its is left to end.
MoveOutcome applyLateMove(BoardState& state, PawnId id, int value);

// Starts the turn of `seat`: no sixes yet, a roll awaited (the match is over when fewer than two
// seats play). The match then opens the home locks of seats that cannot move
// (openHomeLocksIfStuck; MatchMachine does both).
void startTurn(BoardState& state, int seat);
// The next playing seat after `seat` in turn order (`seat` itself when no other plays).
int nextPlayingSeat(const BoardState& state, int seat);
// Seats still playing (neither finished nor left).
int playingSeats(const BoardState& state);
// May any pawn of `seat` move by some value?
bool seatCanMove(const BoardState& state, int seat);
// With home locks: the lock of every playing seat that has no move by any value opens. Such a
// seat cannot capture, so its lock would hold until others change its position, and they may
// never: two of its joints before its home column wall off the other seats' last pawns for
// good. Answers the seats it opened, as bits (1 << seat).
unsigned openHomeLocksIfStuck(BoardState& state);
// `seat` leaves the match: out of play, its pawns back in their yards (a finished seat's stay
// home). When fewer than two seats play the match is over.
void leaveMatch(BoardState& state, int seat);

// Sends pawn `id` back to its yard, with its joint partner (a pawn in the yard is never in a
// joint): its owner left, or the board was told to. Nothing for a pawn in its yard.
void sendToYard(BoardState& state, PawnId id);

// Pawns a seat needs home to finish.
inline int pawnsToFinish(Variant variant) { return variant == Variant::Quick ? 1 : kPawns; }

}  // namespace quorvana::rules
