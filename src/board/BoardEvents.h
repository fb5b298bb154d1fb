#pragma once
// The board's events as values. A roll or a move of the local human leaves the board as one of
// these, and another device's roll or move comes back in as one; only the match layer turns
// them into wire texts and back (its event text), so the board never reads or writes text.
#include <variant>

#include "state/Enums.h"

namespace quorvana {

// A seat's dice showed `value` (1-6).
struct DiceRolled {
  int seat = 0;
  int value = 0;
};

// Pawn `pawn` (0-3) of `seat` moves by the full dice `value`; a joint moves by half of it.
struct PawnMoved {
  int seat = 0;
  int pawn = 0;
  int value = 0;
};

// Pawn `pawn` of `seat` goes back to its yard (never sent by this game).
struct PawnRemoved {
  int seat = 0;
  int pawn = 0;
};

using BoardEvent = std::variant<DiceRolled, PawnMoved, PawnRemoved>;

inline EnumGame codeOf(const BoardEvent& event) {
  switch (event.index()) {
    case 0: return EnumGame::DiceRoll;
    case 1: return EnumGame::PawnMove;
    default: return EnumGame::PawnRemove;
  }
}

}  // namespace quorvana
