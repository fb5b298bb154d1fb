#pragma once
// The position of a match as plain values, for the rules core (BoardRules.h, MatchMachine.h):
// where every pawn stands, which pawns form joints, the home locks, finished pawns, sixes in a
// row, whose turn it is, what the turn waits for and the finishing order. It is the one home of
// the rule state: the board's components show it and never keep a copy of their own. Standard
// library only: the server and the simulator hold it without a World.
//
// A pawn's position is an entry of its seat's route: -1 the yard, 0 the start cell, 50 the
// last ring cell, 51-55 the home column, 56 home. Seat s plays from board corner `corner`,
// whose route starts at ring cell 13 * corner.
#include <array>
#include <cstdint>
#include <vector>

namespace quorvana::rules {

enum class Variant : std::uint8_t { Classic, Master, Quick, Arrow };

inline constexpr int kSeats = 4;
inline constexpr int kPawns = 4;
inline constexpr int kRingCells = 52;
inline constexpr int kYard = -1;
inline constexpr int kLastRingEntry = 50;
inline constexpr int kHome = 56;
inline constexpr int kRouteLength = 57;
// Cells: the 52 ring cells, then per corner its five home-column cells and its home cell.
inline constexpr int kCells = kRingCells + kSeats * 6;

// What the seat on turn is waited for (MatchMachine.h drives it).
enum class Awaiting : std::uint8_t {
  Roll,       // the seat on turn rolls the dice (1-6)
  BonusRoll,  // Arrow: the bonus roll (1-5) of an arrow landing
  Move,       // a roll is held: one of the legal moves
  TurnEnd,    // the turn is done but for its end (a pass), due `turnEndsIn` after the last step
  Over,       // fewer than two seats still play
};

struct PawnId {
  int seat = -1;
  int pawn = -1;
  bool valid() const { return seat >= 0 && pawn >= 0; }
  friend bool operator==(PawnId, PawnId) = default;
};

struct PawnState {
  int position = kYard;
  int partner = -1;    // the other pawn of its joint (same seat), or -1
  bool leads = false;  // leads its joint (arrived last, acts for the pair)
};

struct SeatState {
  int corner = 0;
  bool playing = true;       // neither finished nor left
  bool bot = false;
  bool canEnterHome = false;  // the home lock is open (a capture opened it); it holds only with homeLocks
  int finishedPawns = 0;
  std::array<PawnState, kPawns> pawns{};
};

struct BoardState {
  Variant variant = Variant::Classic;
  bool homeLocks = false;  // a seat enters its home stretch only after a capture
  int seatCount = kSeats;
  std::array<SeatState, kSeats> seats{};
  int turn = 0;             // the seat on turn
  int sixesInRow = 0;
  bool extraRoll = false;   // the running roll (a six) or a capture / arrival home earned one
  Awaiting awaiting = Awaiting::Roll;
  int roll = 0;             // the held roll while a move is awaited (0: none)
  bool bonusTurn = false;   // Arrow: the turn's arrow landing gave its bonus roll; its end stands
  // The places: the seats in the order they finished, then at the end of the match the one
  // still playing; the first `finishedSeats` entries count.
  std::array<std::int8_t, kSeats> finishOrder{-1, -1, -1, -1};
  int finishedSeats = 0;
  // The pawns on each cell in the order they arrived there.
  std::array<std::vector<PawnId>, kCells> cells{};

  // A new match of `seatCount` seats on corners 0, 1, ... with every pawn in its yard.
  static BoardState start(Variant variant, int seatCount);

  const PawnState& pawn(PawnId id) const { return seats[static_cast<std::size_t>(id.seat)].pawns[static_cast<std::size_t>(id.pawn)]; }
  PawnState& pawn(PawnId id) { return seats[static_cast<std::size_t>(id.seat)].pawns[static_cast<std::size_t>(id.pawn)]; }
  bool inJoint(PawnId id) const { return pawn(id).partner >= 0; }
  // The cell at route entry `position` of `seat`, or -1 (the yard, or past home).
  int cellAt(int seat, int position) const {
    if (seat < 0 || seat >= kSeats || position < 0 || position >= kRouteLength) return -1;
    const int corner = seats[static_cast<std::size_t>(seat)].corner;
    if (position <= kLastRingEntry) return (13 * corner + position) % kRingCells;
    return kRingCells + corner * 6 + (position - kLastRingEntry - 1);
  }
  const std::vector<PawnId>& cell(int index) const { return cells[static_cast<std::size_t>(index)]; }

  // Set-up: puts a pawn at a route position (appended to its cell), or two pawns of one seat
  // on one cell as a joint led by `leader`.
  void place(PawnId id, int position);
  void join(PawnId leader, PawnId other);
};

namespace detail {
// Per cell: 1 safe, 2 arrow.
inline constexpr auto kCellKinds = [] {
  std::array<std::uint8_t, kCells> kinds{};
  for (int ring : {0, 8, 13, 21, 26, 34, 39, 47}) kinds[static_cast<std::size_t>(ring)] = 1;
  for (int ring : {4, 17, 30, 43}) kinds[static_cast<std::size_t>(ring)] = 2;
  for (int corner = 0; corner < kSeats; ++corner) kinds[static_cast<std::size_t>(kRingCells + corner * 6 + 5)] = 1;
  return kinds;
}();
}  // namespace detail

// The eight safe ring cells and every home cell.
inline bool isSafeCell(int cell) { return cell >= 0 && cell < kCells && detail::kCellKinds[static_cast<std::size_t>(cell)] == 1; }
// The four arrow ring cells.
inline bool isArrowCell(int cell) { return cell >= 0 && cell < kCells && detail::kCellKinds[static_cast<std::size_t>(cell)] == 2; }

}  // namespace quorvana::rules
