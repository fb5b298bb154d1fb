// The board's position as the rules core's values, read from the pawn components and cells.
#include <algorithm>

#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "platform/core/GameObject.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

// Modes other than Master, Quick and Arrow play by the Classic rules.
rules::Variant variantOf(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Master: return rules::Variant::Master;
    case MyGameMode::Quick: return rules::Variant::Quick;
    case MyGameMode::Arrow: return rules::Variant::Arrow;
    default: return rules::Variant::Classic;
  }
}

// Null covers both an object that is gone and one without a pawn component, so callers need a
// single test.
LudoPawnController* pawnOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

}  // namespace

// Builds a new value on each call in three passes: the seats, then the ids of their pawns, then
// positions, joints and cell lists. The ids must be complete before the cells are read, since a
// cell can hold pawns of several seats. Changes made to the components afterwards do not show in
// the returned value.
rules::BoardState LudoGameController::boardState() const {
  const GameManager& gm = registry();
  // The state's arrays hold kSeats seats, so further entries in the registry are left out.
  const int count = std::min(static_cast<int>(gm.playerObjects.size()), rules::kSeats);
  rules::BoardState state = rules::BoardState::start(variantOf(gm.mode), count);
  // Replaces the locks that start derived from the variant: here the registry decides.
  state.homeLocks = gm.needToKillOpponentToEnterHome;
  state.sixesInRow = SixStepsCount;
  state.extraRoll = nextShotPossible;
  // A seat's corner is the list that holds its first pawn. A seat without pawns, or with a first
  // pawn in none of the lists, keeps the corner start gave it, its own index.
  const std::vector<ObjectHandle>* corners[] = {&Pawns1, &Pawns2, &Pawns3, &Pawns4};
  std::vector<const LudoPathObjectController*> seen;
  for (int s = 0; s < count; ++s) {
    const PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get();
    if (!seat) continue;
    if (seat == gm.currentPlayer.get()) state.turn = s;
    rules::SeatState& out = state.seats[static_cast<std::size_t>(s)];
    out.bot = seat->isBot;
    out.canEnterHome = seat->canEnterHome;
    out.finishedPawns = seat->finishedPawns;
    if (!seat->pawns.empty())
      for (int c = 0; c < rules::kSeats; ++c)
        if (std::find(corners[c]->begin(), corners[c]->end(), seat->pawns.front()) != corners[c]->end()) out.corner = c;
  }
  // Every seat's pawn by its object, so cells' lists read without looking components up.
  std::vector<std::pair<ObjectHandle, rules::PawnId>> ids;
  for (int s = 0; s < count; ++s)
    if (const PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get())
      for (std::size_t k = 0; k < seat->pawns.size() && k < rules::kPawns; ++k)
        ids.emplace_back(seat->pawns[k], rules::PawnId{s, static_cast<int>(k)});
  for (int s = 0; s < count; ++s) {
    const PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get();
    if (!seat) continue;
    for (std::size_t k = 0; k < seat->pawns.size() && k < rules::kPawns; ++k) {
      const LudoPawnController* pawn = pawnOf(seat->pawns[k]);
      if (!pawn) continue;
      rules::PawnState& p = state.seats[static_cast<std::size_t>(s)].pawns[k];
      // Off the board, currentPosition is ignored and the pawn counts as in its yard.
      p.position = pawn->isOnBoard ? pawn->currentPosition : rules::kYard;
      if (const LudoPawnController* partner = pawn->partner()) {
        p.partner = partner->index;
        p.leads = pawn->mainInJoint;
      }
      // Each cell's list, in its arrival order, once.
      const LudoPathObjectController* cell = pawn->cellAt(p.position);
      // Pawns that share a cell lead to the same list. The first of them copies the whole list and
      // the others skip it, or each pawn would be entered several times.
      if (!cell || std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
      seen.push_back(cell);
      auto& list = state.cells[static_cast<std::size_t>(state.cellAt(s, p.position))];
      for (const ObjectHandle& on : cell->pawns)
        for (const auto& [handle, id] : ids)
          if (handle == on) list.push_back(id);
    }
  }
  return state;
}

}  // namespace quorvana
