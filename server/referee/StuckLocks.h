#pragma once
// With home locks, a match where no playing seat's pawn can move by any roll while some home
// is still locked would never end: then every lock opens (the devices do the same at the
// start of each turn). Checked at the start of every turn.
#include "board/BoardRules.h"

namespace quorvana::server::referee {

// True when it opened the locks.
inline bool openHomeLocksIfStuck(rules::BoardState& state) {
  if (!state.homeLocks) return false;
  bool anyLocked = false;
  for (int s = 0; s < state.seatCount; ++s) {
    const rules::SeatState& seat = state.seats[static_cast<std::size_t>(s)];
    anyLocked = anyLocked || (seat.playing && !seat.canEnterHome);
  }
  if (!anyLocked) return false;
  for (int s = 0; s < state.seatCount; ++s) {
    if (!state.seats[static_cast<std::size_t>(s)].playing) continue;
    for (int k = 0; k < rules::kPawns; ++k)
      for (int value = 1; value <= 6; ++value)
        if (rules::canMove(state, {s, k}, value)) return false;
  }
  for (int s = 0; s < state.seatCount; ++s)
    if (state.seats[static_cast<std::size_t>(s)].playing) state.seats[static_cast<std::size_t>(s)].canEnterHome = true;
  return true;
}

}  // namespace quorvana::server::referee
