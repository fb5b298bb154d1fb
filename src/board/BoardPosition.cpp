// The board's position: the rules core's BoardState holds it, the pawn components show it.
#include <algorithm>

#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "board/RulesVariant.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "rules/BoardRules.h"
#include "rules/PositionText.h"
#include "state/GameManager.h"
#include "state/PlayerObject.h"

namespace quorvana {
namespace {

LudoPawnController* pawnOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

rules::PawnId idOf(const LudoPawnController& pawn) { return {pawn.playerIndex, pawn.index}; }

bool fits(rules::PawnId id) { return id.seat >= 0 && id.seat < rules::kSeats && id.pawn >= 0 && id.pawn < rules::kPawns; }

}  // namespace

// Copies the variant, locks, seats and corners from the game manager into the rules state, leaving
// the pawns' positions alone. Readers need it as well as writers, so it is const and changes
// mutable fields. A seat without a player keeps what it held.
void LudoGameController::syncSeats() const {
  const GameManager& gm = registry();
  rules::BoardState& state = state_;
  const int count = std::min(static_cast<int>(gm.playerObjects.size()), rules::kSeats);
  state.variant = rulesVariant(gm.mode);
  state.homeLocks = gm.needToKillOpponentToEnterHome;
  state.seatCount = count;
  const std::vector<ObjectHandle>* corners[] = {&Pawns1, &Pawns2, &Pawns3, &Pawns4};
  bool cornersChanged = false;
  for (int s = 0; s < rules::kSeats; ++s) {
    rules::SeatState& out = state.seats[static_cast<std::size_t>(s)];
    const PlayerObject* seat = s < count ? gm.playerObjects[static_cast<std::size_t>(s)].get() : nullptr;
    if (!seat) continue;
    out.bot = seat->isBot;
    if (seat->pawns.empty()) continue;
    // A seat's corner is the board corner whose pawns it holds; looked up again only when its
    // first pawn changes.
    ObjectHandle& known = cornerOf_[static_cast<std::size_t>(s)];
    if (known == seat->pawns.front()) continue;
    known = seat->pawns.front();
    int corner = out.corner;
    // The index of the list that holds the seat's first pawn is the corner: a seat whose pawn is
    // in Pawns3 gets 2. When no list holds it, the old corner stays.
    for (int c = 0; c < rules::kSeats; ++c)
      if (std::find(corners[c]->begin(), corners[c]->end(), seat->pawns.front()) != corners[c]->end()) corner = c;
    if (corner != out.corner) {
      out.corner = corner;
      cornersChanged = true;
    }
  }
  if (!cornersChanged) return;
  // The seats took their corners: the cells of the pawns already placed move with them.
  for (auto& cell : state.cells) cell.clear();
  // A cell depends on the seat's corner as well as on the pawn's position, so the lists are filled
  // anew, in seat and pawn order. A position without a cell gives a negative index and is left
  // out.
  for (int s = 0; s < rules::kSeats; ++s)
    for (int k = 0; k < rules::kPawns; ++k)
      if (const int cell = state.cellAt(s, state.pawn({s, k}).position); cell >= 0)
        state.cells[static_cast<std::size_t>(cell)].push_back({s, k});
}

const rules::BoardState& LudoGameController::boardState() const {
  syncSeats();
  return state_;
}

// For changes. A caller that alters a seat's counters or locks calls mirrorSeats() afterwards, or
// the players' objects go on showing the old values.
rules::BoardState& LudoGameController::heldState() {
  syncSeats();
  return state_;
}

// ---------------------------------------------------------------- setting up a position

void LudoGameController::placePawn(int seat, int pawn, int position) {
  LudoPawnController* p = seatPawn(seat, pawn);
  if (!p || !fits({seat, pawn})) return;
  rules::BoardState& state = heldState();
  // The pawn goes to the yard first, so that place() starts from a pawn off the route; a negative
  // position leaves it there.
  rules::sendToYard(state, {seat, pawn});
  if (position >= 0) state.place({seat, pawn}, position);
  // A pawn set up at home counts as finished.
  rules::SeatState& held = state.seats[static_cast<std::size_t>(seat)];
  // Counted afresh rather than adjusted, so placing a pawn at home twice counts it once and taking
  // it off again lowers the count.
  held.finishedPawns = static_cast<int>(
      std::count_if(held.pawns.begin(), held.pawns.end(), [](const rules::PawnState& q) { return q.position == rules::kHome; }));
  mirrorSeats();
  // The old cell is found by currentPosition, so this must come before that field changes.
  if (LudoPathObjectController* old = p->cellAt(p->currentPosition)) old->RemovePawn(p->gameObject());
  p->currentPosition = position;
  p->isOnBoard = position >= 0;
  LudoPathObjectController* cell = p->cellAt(position);
  if (!cell) {
    p->UpdatePosition(p->initPosition);
    return;
  }
  cell->AddPawn(p->gameObject());
  p->UpdatePosition(cell->position());
}

void LudoGameController::setSixesInRow(int sixes) {
  heldState().sixesInRow = sixes;
  mirrorSeats();
}

void LudoGameController::setHomeOpen(int seat, bool open) {
  if (seat < 0 || seat >= rules::kSeats) return;
  heldState().seats[static_cast<std::size_t>(seat)].canEnterHome = open;
  mirrorSeats();
}

// Links the two pawns in the rules state and in their components alike: each names the other and
// only the leader has the lead flag set. Their positions are neither checked nor changed.
void LudoGameController::joinPawns(int seat, int leader, int other) {
  LudoPawnController* a = seatPawn(seat, leader);
  LudoPawnController* b = seatPawn(seat, other);
  if (!a || !b || a == b || !fits({seat, leader}) || !fits({seat, other})) return;
  rules::BoardState& state = heldState();
  state.pawn({seat, leader}).partner = other;
  state.pawn({seat, leader}).leads = true;
  state.pawn({seat, other}).partner = leader;
  state.pawn({seat, other}).leads = false;
  a->mainInJoint = true;
  a->pawnInJoint = b->gameObject().handle();
  b->mainInJoint = false;
  b->pawnInJoint = a->gameObject().handle();
  for (LudoPawnController* p : {a, b}) {
    if (GameObject* top = p->pawnTop.get()) top->SetActive(false);
    if (GameObject* pair = p->pawnTopMultiple.get()) pair->SetActive(true);
  }
}

bool LudoGameController::adoptPosition(std::string_view text) {
  {
    // The text is tried on a copy first, so a refused one leaves the pawns, their slides and the
    // held position as they were.
    rules::BoardState check = heldState();
    if (!rules::adoptStateText(text, check)) return false;
  }
  // Slides under way arrive first, so nothing of them lands after the adopted position.
  for (int s = 0; s < state_.seatCount; ++s)
    for (int k = 0; k < rules::kPawns; ++k)
      if (LudoPawnController* pawn = seatPawn(s, k); pawn && pawn->isMoving()) pawn->finishMoveNow();
  // The arrivals just played may have changed the state, so it is taken again and the text is read
  // into the result.
  rules::BoardState& state = heldState();
  if (!rules::adoptStateText(text, state)) return false;
  // Moves recorded before the adopted position must not be applied to it, so both the waiting ones
  // and a joint's second half are dropped.
  pendingMoves_.clear();
  deferred_.reset();
  mirrorSeats();
  for (int s = 0; s < state.seatCount; ++s) {
    for (int k = 0; k < rules::kPawns; ++k) {
      const rules::PawnState& held = state.pawn({s, k});
      if (LudoPawnController* pawn = seatPawn(s, k)) pawn->standAt(held.position, held.partner >= 0 ? seatPawn(s, held.partner) : nullptr, held.leads);
    }
    if (PlayerObject* seat = registry().playerObjects[static_cast<std::size_t>(s)].get())
      if (GameObject* lock = seat->homeLockObjects.get())
        lock->SetActive(state.homeLocks && !state.seats[static_cast<std::size_t>(s)].canEnterHome);
  }
  // The cells list their pawns in the position's arrival order, and lay them out.
  for (const rules::CellPawns& cell : state.cells) {
    LudoPawnController* last = nullptr;
    for (const rules::PawnId id : cell)
      if (LudoPawnController* pawn = seatPawn(id.seat, id.pawn))
        if (LudoPathObjectController* shown = pawn->cellAt(pawn->currentPosition)) {
          shown->AddPawn(pawn->gameObject());
          last = pawn;
        }
    // One layout per cell is enough, made through its last pawn once all have been added.
    if (last && !last->isInJoint()) last->RepositionPawns(static_cast<int>(cell.size()), last->currentPosition);
  }
  return true;
}

// ---------------------------------------------------------------- moves

bool LudoGameController::moveStarting(const LudoPawnController& pawn, int value) {
  // Only checks and records the move. The rules state changes in moveArrived(), when the slide is
  // over, so until then boardState() has the pawn at its old position.
  const rules::PawnId id = idOf(pawn);
  const rules::MoveRefusal refusal = rules::whyNotMove(boardState(), id, value);
  if (refusal != rules::MoveRefusal::None) {
    log().write("Move refused by the rules: " + pawn.gameObject().name() + " by " + std::to_string(value) + ": " +
                std::string(rules::moveRefusalText(refusal)));
    return false;
  }
  const int partner = state_.pawn(id).partner;
  // A joint moves as one, so a waiting move of either pawn is replaced; two would let the pair's
  // arrival apply a stale one.
  std::erase_if(pendingMoves_, [&](const PendingMove& m) { return m.pawn.seat == id.seat && (m.pawn.pawn == id.pawn || m.pawn.pawn == partner); });
  // The turn is kept so that the arrival can tell whether it came after that turn had ended.
  pendingMoves_.push_back({id, value, turn_});
  return true;
}

LudoGameController::Arrival LudoGameController::moveArrived(const LudoPawnController& pawn) {
  const rules::PawnId id = idOf(pawn);
  if (!fits(id)) return {};
  if (deferred_ && deferred_->pawn == id) {
    // The partner of a joint that fell apart: its arrival plays the turn's part of the move.
    Arrival arrival = deferred_->arrival;
    deferred_.reset();
    return arrival;
  }
  rules::BoardState& state = heldState();
  // Read before the move is applied, as a broken joint may no longer name the partner, who is
  // still needed below.
  const int partner = state.pawn(id).partner;
  const auto pending = std::find_if(pendingMoves_.begin(), pendingMoves_.end(), [&](const PendingMove& m) {
    return m.pawn.seat == id.seat && (m.pawn.pawn == id.pawn || m.pawn.pawn == partner);
  });
  if (pending == pendingMoves_.end()) return {};
  const PendingMove move = *pending;
  pendingMoves_.erase(pending);
  Arrival arrival;
  arrival.late = !isTurnRunning(move.turn);
  arrival.outcome = arrival.late ? rules::applyLateMove(state, move.pawn, move.value) : rules::applyMove(state, move.pawn, move.value);
  mirrorSeats();
  if (arrival.outcome.jointBroken && partner >= 0) {
    // Say pawns 0 and 2 fall apart and 0 arrives first: its arrival plays the captures but not the
    // turn, and the copy, made before playsTurn is cleared and without captures, waits for pawn 2.
    // The turn's part is thus played once, after both have landed.
    Arrival rest = arrival;
    rest.outcome.captured.clear();  // played by this arrival
    deferred_ = DeferredArrival{{id.seat, partner}, rest};
    arrival.playsTurn = false;
  }
  return arrival;
}

// Copies one way only: the rules state is the source, and whatever these fields held before is
// overwritten.
void LudoGameController::mirrorSeats() {
  const rules::BoardState& state = state_;
  SixStepsCount = state.sixesInRow;
  nextShotPossible = state.extraRoll;
  auto& seats = registry().playerObjects;
  for (std::size_t s = 0; s < seats.size() && s < rules::kSeats; ++s) {
    PlayerObject* seat = seats[s].get();
    if (!seat) continue;
    seat->finishedPawns = state.seats[s].finishedPawns;
    seat->canEnterHome = state.seats[s].canEnterHome;
  }
}

void LudoGameController::pawnSentToYard(const LudoPawnController& pawn) {
  const rules::PawnId id = idOf(pawn);
  if (!fits(id)) return;
  const int partner = state_.pawn(id).partner;
  // A slide cut short must not be applied when it ends, so the waiting move goes, whether it was
  // recorded under this pawn or its partner.
  std::erase_if(pendingMoves_, [&](const PendingMove& m) { return m.pawn.seat == id.seat && (m.pawn.pawn == id.pawn || m.pawn.pawn == partner); });
  rules::sendToYard(heldState(), id);
}

int LudoGameController::seatOfDice(const GameObject& diceObject) const {
  const auto& seats = registry().playerObjects;
  for (std::size_t s = 0; s < seats.size(); ++s)
    if (seats[s] && seats[s]->dice.get() == &diceObject) return static_cast<int>(s);
  return -1;
}

// ---------------------------------------------------------------- what the pawns show

rules::BoardState LudoGameController::shownState() const {
  const GameManager& gm = registry();
  // The variant, locks and corners come from the held state, while pawns and cells are emptied and
  // read again from the components, so the result may differ from boardState() while a pawn
  // slides.
  rules::BoardState state = boardState();
  for (auto& seat : state.seats)
    for (auto& pawn : seat.pawns) pawn = rules::PawnState{};
  for (auto& cell : state.cells) cell.clear();
  const int count = std::min(static_cast<int>(gm.playerObjects.size()), rules::kSeats);
  // Every seat's pawn by its object, so cells' lists read without looking components up.
  std::vector<std::pair<ObjectHandle, rules::PawnId>> ids;
  for (int s = 0; s < count; ++s)
    if (const PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get())
      for (std::size_t k = 0; k < seat->pawns.size() && k < rules::kPawns; ++k)
        ids.emplace_back(seat->pawns[k], rules::PawnId{s, static_cast<int>(k)});
  std::vector<const LudoPathObjectController*> seen;
  for (int s = 0; s < count; ++s) {
    const PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get();
    if (!seat) continue;
    for (std::size_t k = 0; k < seat->pawns.size() && k < rules::kPawns; ++k) {
      const LudoPawnController* pawn = pawnOf(seat->pawns[k]);
      if (!pawn) continue;
      rules::PawnState& p = state.seats[static_cast<std::size_t>(s)].pawns[k];
      p.position = pawn->isOnBoard ? pawn->currentPosition : rules::kYard;
      if (const LudoPawnController* partner = pawn->partner()) {
        p.partner = partner->index;
        p.leads = pawn->mainInJoint;
      }
      // Each cell's list, in its arrival order, once.
      const LudoPathObjectController* cell = pawn->cellAt(p.position);
      if (!cell || std::find(seen.begin(), seen.end(), cell) != seen.end()) continue;
      seen.push_back(cell);
      // The first pawn found on a cell fills its list for all: with seats 0 and 2 sharing one,
      // seat 0 writes both pawns and seat 2 finds the cell already seen. Objects that belong to no
      // seat are left out.
      auto& list = state.cells[static_cast<std::size_t>(state.cellAt(s, p.position))];
      for (const ObjectHandle& on : cell->pawns)
        for (const auto& [handle, id] : ids)
          if (handle == on) list.push_back(id);
    }
  }
  return state;
}

}  // namespace quorvana
