#pragma once
// The whole match as a state machine on the rules core: start a match, apply a roll, apply a
// move, pass a turn (it ended, its ring ran out, a player left), the legal moves after a roll,
// the computer's choice, the finishing order and a 64-bit hash of the state. Every step answers
// what it did or a refusal with its reason, and a refused step changes nothing, so a referee can
// feed it whatever a client sent. It knows no clock: where the game waits (the end of a turn one
// second after its last move, three after an arrow landing), the answer says how long and the
// driver passes the turn when the time has come. Standard library only.
//
// One turn, for the seat on turn (BoardState::turn):
//   Roll      --roll(1-6)-->  Move (a pawn may move) | TurnEnd (nothing moves, a third six)
//   Move      --move(pawn)--> Roll (a six, a capture or a pawn home rolls again)
//                             | BonusRoll (Arrow: an arrow landing) | TurnEnd
//                             | the next seat's Roll or Over (the mover's seat finished)
//   BonusRoll --roll(1-5)-->  Move (the bonus move: it neither rolls again nor ends the turn)
//                             | TurnEnd
//   TurnEnd   --pass(TurnOver)--> the next playing seat's Roll
// After an arrow landing pass(TurnOver) is accepted from then on: that end is due whatever the
// bonus roll and move are doing. pass(RingRanOut) ends the turn of the seat on turn in any of
// these; pass(Left) takes a seat
// out at any time (its pawns go back to their yards). With fewer than two seats playing the
// match is Over.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "rules/BoardRules.h"
#include "rules/BoardState.h"

namespace quorvana::rules {

// Why a step was refused.
enum class Refusal : std::uint8_t {
  None,
  MatchOver,     // the match has ended
  BadSeat,       // no such seat, or it no longer plays
  NotOnTurn,     // the seat is not the one on turn
  NotAwaited,    // the turn waits for another kind of step
  BadValue,      // a roll outside 1-6 (1-5 for a bonus roll)
  BadPawn,       // no such pawn
  IllegalMove,   // the pawn may not move by the held roll
};
// A short English text of the refusal ("the seat is not on turn"), for logs and error replies.
std::string_view refusalText(Refusal refusal);

// A step's answer: `value` when `refusal` is None, else the reason (and nothing changed).
template <class T>
struct Answer {
  Refusal refusal = Refusal::None;
  T value{};
  bool ok() const { return refusal == Refusal::None; }
  std::string_view why() const { return refusalText(refusal); }
};

enum class PassReason : std::uint8_t {
  TurnOver,    // the turn's end came (awaited TurnEnd, or due since an arrow landing)
  RingRanOut,  // the seat on turn took too long: its turn ends where it stands
  Left,        // the seat left the match (on turn or not)
};

// What a pass did: the turn went from `from` to `to` (the same seat when a seat not on turn
// left), or the match is over.
struct TurnChange {
  int from = -1;
  int to = -1;
  bool over = false;
};

struct MatchSetup {
  Variant variant = Variant::Classic;
  int seats = kSeats;                    // 2-4
  std::array<bool, kSeats> computer{};   // which seats computer players play
  int first = 0;                         // the seat on turn first
  std::array<int, kSeats> corners{0, 1, 2, 3};  // the board corner of each seat
};

// The corners the game's devices show a match's seats at (counted from any one seat, which is
// all captures depend on): two seats face each other across the board, three or four sit one
// corner after another. A referee holds its matches on these, or its captures differ.
std::array<int, kSeats> gameCorners(int seats);

class MatchMachine {
 public:
  // A new match: every pawn in its yard, `first` on turn awaiting its roll.
  explicit MatchMachine(const MatchSetup& setup);
  // A match from a set-up position (scenarios, tests): `state` as given, what it awaits too.
  explicit MatchMachine(const BoardState& state);

  // The seat on turn rolled `value`: the step after it (RollStep::pawns are the pawns a
  // computer or the device moves from, RollStep::turnEndsIn the wait before a TurnEnd).
  // Refused unless `seat` is on turn and a roll (or bonus roll) is awaited.
  Answer<RollStep> roll(int seat, int value);
  // The seat on turn moves `pawn` (either pawn of a joint moves the pair) by the held roll.
  // Refused unless a move is awaited and canMove allows it.
  Answer<MoveOutcome> move(int seat, int pawn);
  // Ends a turn (TurnOver, RingRanOut: `seat` must be on turn) or takes `seat` out (Left).
  Answer<TurnChange> pass(int seat, PassReason reason);

  // The pawns of the seat on turn that may move by the held roll, in pawn order (both pawns
  // of a movable joint); empty unless a move is awaited.
  std::vector<int> legalMoves() const;
  // The pawn a computer moves now: the one that moves by itself, or chooseMove's among the
  // legal moves; -1 unless a move is awaited.
  int computerMove() const;

  Awaiting awaiting() const { return state_.awaiting; }
  int turn() const { return state_.turn; }
  bool over() const { return state_.awaiting == Awaiting::Over; }
  // The places so far, first place first: the seats as they finished, and at Over the one
  // seat still playing last (a seat that left has no place).
  std::vector<int> finishedOrder() const;
  // stateHash(state()): equal states, equal hashes, on every build and machine.
  std::uint64_t hash() const;
  const BoardState& state() const { return state_; }

 private:
  // After a step: a turn whose end is due at once (a seat finished) passes now.
  void passIfDueNow();
  // The turn of `seat` starts; the home locks of seats that cannot move open.
  void beginTurn(int seat);
  // Is `pawn` of the seat on turn among the held roll's moves (canMove, as found at the roll)?
  bool held(int pawn) const;

  BoardState state_;
  // The held roll's step: whether one pawn moves by itself or one is chosen, among which.
  RollStep::Kind stepKind_ = RollStep::Kind::NoMove;
  std::array<int, kPawns> stepPawns_{};
  std::size_t stepCount_ = 0;
};

}  // namespace quorvana::rules
