/*
 * Sets up a match and moves pawns so that each one's position and the per-cell lists, kept in
 * arrival order, change together.
 */
#include "rules/BoardState.h"

#include <algorithm>

namespace quorvana::rules {
namespace {

void removeFrom(std::vector<PawnId>& cell, PawnId id) { std::erase(cell, id); }

}  // namespace

BoardState BoardState::start(Variant variant, int seatCount) {
  BoardState state;
  state.variant = variant;
  state.homeLocks = variant == Variant::Master || variant == Variant::Quick;
  state.seatCount = std::clamp(seatCount, 1, kSeats);
  for (int s = 0; s < kSeats; ++s) {
    SeatState& seat = state.seats[static_cast<std::size_t>(s)];
    seat.corner = s;
    seat.playing = s < state.seatCount;
  }
  return state;
}

void BoardState::place(PawnId id, int position) {
  PawnState& p = pawn(id);
  // The old cell is found before the position is overwritten, or the pawn would stay listed there;
  // the yard gives -1 and has no list.
  if (const int was = cellAt(id.seat, p.position); was >= 0) removeFrom(cells[static_cast<std::size_t>(was)], id);
  p.position = position;
  if (const int now = cellAt(id.seat, position); now >= 0) cells[static_cast<std::size_t>(now)].push_back(id);
}

void BoardState::join(PawnId leader, PawnId other) {
  place(other, pawn(leader).position);
  // Placing the leader again on its own cell moves it behind the other pawn in the list.
  place(leader, pawn(leader).position);  // the leader arrived last
  pawn(leader).partner = other.pawn;
  pawn(leader).leads = true;
  pawn(other).partner = leader.pawn;
  pawn(other).leads = false;
}

}  // namespace quorvana::rules
