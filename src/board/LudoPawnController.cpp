/*
 * Plays a single pawn: it starts a move, slides the pawn along its route and, on arrival, shows
 * what the rules core decided. MakeMove and MakeMovePC ask the board for leave, then moveNow
 * starts the slides; the last slide ends in MoveFinished, and arrive hands the move to the core.
 * From there playPosition shows captures and joints, and playTurnStep grants a further roll or
 * schedules the end of the turn. currentPosition jumps to the destination when the slides start,
 * while the cell lists the pawn only on arrival. Two joined pawns point at each other, so joint
 * links change on both sides together.
 */
#include "board/LudoPawnController.h"

#include <algorithm>
#include <string>

#include "board/BoardCues.h"
#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "rules/BoardRules.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

// Holds the pawn whose Awake ran first, one slot per world; instance() hands it out.
struct FirstPawn {
  Ref<LudoPawnController> pawn;
};

// Gives nullptr both for a handle whose object is gone and for an object without a pawn component,
// so callers need one check.
LudoPawnController* pawnOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

std::string seatName(const GameManager& gm) { return gm.currentPlayer ? gm.currentPlayer->name : std::string(); }

}  // namespace

Ref<LudoPawnController>& LudoPawnController::instance() { return World::current().single<FirstPawn>().pawn; }

void LudoPawnController::Awake() {
  auto& first = world().single<FirstPawn>().pawn;
  if (!first) first = this;
}

void LudoPawnController::Start() {
  if (GameObject* board = world().findEvenInactive(LudoGameController::kObjectName))
    ludoController = board->GetComponent<LudoGameController>();
  rect = gameObject().handle();
  // Scale and position as they stand now become the pawn's references: resetScale returns to the
  // one, slides to the yard end at the other. Nothing may scale or move the pawn before this runs.
  initScale = gameObject().localScale;
  initPosition = gameObject().anchoredPosition;
  if (const auto& tappable = boardCues(world()).setTappable) tappable(gameObject(), false);
  canMakeJoint = registry().mode == MyGameMode::Master;
}

LudoGameController* LudoPawnController::controller() const { return ludoController.get(); }

// The yard (-1) and positions past the route's end both give nullptr, so callers test the result
// instead of the range.
LudoPathObjectController* LudoPawnController::cellAt(int position) const {
  if (position < 0 || position >= pathLength()) return nullptr;
  return path[static_cast<std::size_t>(position)].get();
}

LudoPawnController* LudoPawnController::partner() const { return pawnOf(pawnInJoint); }

PlayerObject* LudoPawnController::ownerSeat() const {
  auto& seats = registry().playerObjects;
  if (playerIndex < 0 || playerIndex >= static_cast<int>(seats.size())) return nullptr;
  return seats[static_cast<std::size_t>(playerIndex)].get();
}

// ---------------------------------------------------------------- may it move

bool LudoPawnController::CheckIfCanMove(int steps) {
  // This check logs the core's findings and lights the pawn up on success; a refusal leaves an
  // earlier highlight as it was.
  if (!allows(steps, true)) return false;
  Highlight(true);
  return true;
}

// Asks the same question with neither log lines nor highlight.
bool LudoPawnController::canMoveBy(int steps) const { return allows(steps, false); }

namespace {

// The board's log lines for the rules core's checks of a move.
void logCheck(void* context, rules::MoveCheck check, int pawnsOnCell) {
  // The context is whatever the caller of rules::canMove passed in; the cast holds because allows
  // passes the world's log.
  Log& out = *static_cast<Log*>(context);
  switch (check) {
    case rules::MoveCheck::DestinationCount: out.write("pawns count on destination: " + std::to_string(pawnsOnCell)); break;
    case rules::MoveCheck::OntoJoint: out.write("im inside"); break;
    case rules::MoveCheck::JointOntoJoint: out.write("return true"); break;
    case rules::MoveCheck::PassedCount: out.write("check count: " + std::to_string(pawnsOnCell)); break;
    case rules::MoveCheck::PassedCrowded: out.write("more than 1"); break;
    case rules::MoveCheck::Blockade: out.write("blockade"); break;
  }
}

}  // namespace

bool LudoPawnController::allows(int steps, bool logging) const {
  const LudoGameController* board = controller();
  if (pathLength() == 0 || !board) return false;
  const rules::PawnId id{playerIndex, index};
  // With the log muted the callback is left out too, which saves building lines nobody would see.
  if (!logging || world().log().muted()) return rules::canMove(board->boardState(), id, steps);
  return rules::canMove(board->boardState(), id, steps, &logCheck, &world().log());
}

void LudoPawnController::Highlight(bool active) {
  const auto& gm = registry();
  // Activation takes effect only for a human seat on turn; with a computer's seat, or no current
  // player, the pawn stays untappable and its ring dark even when asked to light up.
  const bool offered = active && gm.currentPlayer && !gm.currentPlayer->isBot;
  if (const auto& tappable = boardCues(world()).setTappable) tappable(gameObject(), offered);
  if (GameObject* ring = highlight.get()) ring->SetActive(offered);
}

// ---------------------------------------------------------------- starting a move

void LudoPawnController::MakeMove() {
  log().write("Make move button");
  LudoGameController* board = controller();
  // The core must agree before anything else happens: on a refusal no event is sent, no observer
  // is told and no slide starts.
  if (!board || !board->moveStarting(*this, board->steps)) return;
  MatchHooks* match = board->gUIController();
  if (match) {
    // The full dice value even for a joint: the receiver halves it again.
    match->RaiseBoardEvent(PawnMoved{match->GetCurrentPlayerIndex(), index, board->steps});
  }
  if (board->moveStartListener) board->moveStartListener(playerIndex, index, board->steps);
  // Each pawn of a joint walks half the dice value, so a 6 moves both by 3 cells. This overwrites
  // the board's steps, so the event and the listener above must have read the full value already.
  if (isInJoint()) board->steps /= 2;
  // arrive plays the turn's part of a human's move only when this flag and myTurn are both set.
  registry().diceShot = true;
  startMove(*board, true);
  if (match) match->PauseTimers();
  board->Unhighlight();
  moveNow(board->steps);
}

// Starts a move like MakeMove but sends no event and leaves diceShot alone. It also leaves myTurn
// false, so on arrival a further roll or the end of the turn is played only if the owner is a
// computer seat.
void LudoPawnController::MakeMovePC() {
  LudoGameController* board = controller();
  if (!board || !board->moveStarting(*this, board->steps)) return;
  if (board->moveStartListener) board->moveStartListener(playerIndex, index, board->steps);
  if (isInJoint()) board->steps /= 2;
  startMove(*board, false);
  if (MatchHooks* match = board->gUIController()) match->PauseTimers();
  moveNow(board->steps);
}

// Runs before any slide begins: moveStarted voids turn ends scheduled earlier, and arrive later
// reads myTurn to decide whether this device plays the consequences.
void LudoPawnController::startMove(LudoGameController& board, bool byLocalHuman) {
  // Both pawns of a joint carry whose move it is: the one that acts for the pair on arrival
  // may be either of them.
  board.moveStarted();
  myTurn = byLocalHuman;
  if (LudoPawnController* other = partner()) other->myTurn = byLocalHuman;
}

// A pawn in the yard goes to the first cell whatever the value is. On the board the partner starts
// first, so this pawn is raised last and is drawn above it.
void LudoPawnController::moveNow(int by) {
  if (!isOnBoard) {
    GoToStartPosition();
  } else {
    if (LudoPawnController* other = partner()) other->MoveBySteps(by);
    MoveBySteps(by);
  }
  isOnBoard = true;
}

// ---------------------------------------------------------------- slides

void LudoPawnController::MoveBySteps(int steps) {
  // Refuses before anything has changed. On a route of 10 cells the last index is 9: from 7, 2
  // steps reach it and 3 are refused; a pawn in the yard is refused as well.
  if (steps < 1 || currentPosition < 0 || currentPosition + steps > pathLength() - 1) {
    log().write("Move refused: " + std::to_string(steps) + " steps from " + std::to_string(currentPosition) +
                " leave the route of " + gameObject().name());
    return;
  }
  if (LudoPathObjectController* cell = cellAt(currentPosition)) {
    cell->RemovePawn(gameObject());
    // The count is taken after the removal, so the pawns left behind close the gap at once.
    RepositionPawns(cell->count(), currentPosition);
  }
  gameObject().SetAsLastSibling();
  tweens_.clear();
  slides_.clear();
  moving_ = true;
  const int from = currentPosition;
  // One slide per cell, each delayed by i times the time one slide takes, so they play end to end.
  // Three steps from 4 give 4 to 5, 5 to 6 and 6 to 7; only the third reports the arrival, and
  // currentPosition is 7 before the first has played out.
  for (int i = 0; i < steps; ++i) {
    const Vec2 start = cellAt(currentPosition)->position();
    currentPosition += 1;
    const Vec2 to = cellAt(currentPosition)->position();
    slides_.push_back(StartCoroutine(MoveDelayed(i, start, to, singlePathSpeed, i == steps - 1, true)));
  }
  tellShown(from);
}

void LudoPawnController::GoToStartPosition() {
  if (pathLength() == 0) return;
  gameObject().SetAsLastSibling();
  const int from = currentPosition;
  currentPosition = 0;
  tellShown(from);
  if (LudoPawnController* other = partner()) {  // a pawn in the yard is never in a joint
    tellJoint(*other, false);
    other->pawnInJoint.reset();
    other->mainInJoint = false;
    pawnInJoint.reset();
    mainInJoint = false;
    // Both links are cleared by now, so the partner's own call finds no partner and the recursion
    // ends there.
    other->GoToStartPosition();
  }
  tweens_.clear();
  slides_.clear();
  moving_ = true;
  const LudoPathObjectController* start = cellAt(0);
  if (!start) return;
  slides_.push_back(StartCoroutine(MoveDelayed(0, initPosition, start->position(), MoveToStartPositionSpeed, true, true)));
}

void LudoPawnController::GoToInitPosition(bool /*callEnd*/) {
  // The board is told first, while the pawn still has its old position and joint link.
  if (LudoGameController* board = controller()) board->pawnSentToYard(*this);
  if (AudioSource* killed = killedPawnSound.get()) killed->Play();
  // A slide still running would otherwise end later and report an arrival for a pawn already sent
  // back.
  stopSlides();
  // Without this, a leader finishing later would play an arrival for a pawn that no longer waits
  // on its cell.
  waitingForLeader_ = false;
  // Taken off its cell here, so no caller can leave a pawn listed on a cell it has left.
  if (LudoPathObjectController* cell = cellAt(currentPosition)) cell->RemovePawn(gameObject());
  gameObject().SetAsLastSibling();
  isOnBoard = false;
  const int from = currentPosition;
  currentPosition = -1;
  tellShown(from);
  showSingle(true);
  moving_ = true;
  // Sent as a last slide so that MoveFinished clears moving_; arrive then restores the scale and
  // stops, since the position is -1.
  slides_.push_back(
      StartCoroutine(MoveDelayed(0, gameObject().anchoredPosition, initPosition, MoveToStartPositionSpeed, true, false)));
  if (LudoPawnController* other = partner()) {
    tellJoint(*other, false);
    pawnInJoint.reset();
    mainInJoint = false;
    other->pawnInJoint.reset();
    other->mainInJoint = false;
    // The links must be cut on both sides before this call, or the two pawns would send each other
    // home endlessly.
    other->GoToInitPosition(false);
  }
}

// A slide not yet begun is a waiting routine, and one under way is a tween, so both lists have to
// be stopped. No arrival is played.
void LudoPawnController::stopSlides() {
  for (std::uint64_t id : slides_)
    if (id != 0) StopCoroutine(id);
  for (TweenId id : tweens_) world().cancelTween(id);
  slides_.clear();
  tweens_.clear();
  moving_ = false;
}

// Puts the pawn in place with no slide, arrival or listener call. It leaves its old cell's list,
// but listing it on the new cell is left to the caller, and only this pawn's side of the joint is
// set, so the partner needs its own call.
void LudoPawnController::standAt(int position, LudoPawnController* jointPartner, bool leads) {
  stopSlides();
  waitingForLeader_ = false;
  if (LudoPathObjectController* cell = cellAt(currentPosition)) cell->RemovePawn(gameObject());
  currentPosition = position;
  isOnBoard = position >= 0;
  pawnInJoint = jointPartner ? jointPartner->gameObject().handle() : ObjectHandle{};
  mainInJoint = jointPartner && leads;
  showSingle(!jointPartner);
  resetScale();
  const LudoPathObjectController* cell = cellAt(position);
  UpdatePosition(cell ? cell->position() : initPosition);
}

// Cuts the slides short but still plays the arrival, unlike stopSlides. A pawn that is not moving
// is ignored, so no arrival is played twice.
void LudoPawnController::finishMoveNow() {
  if (!moving_) return;
  const LudoPathObjectController* cell = currentPosition < 0 ? nullptr : cellAt(currentPosition);
  const Vec2 end = currentPosition < 0 ? initPosition : (cell ? cell->position() : gameObject().anchoredPosition);
  for (std::uint64_t id : slides_)
    if (id != 0) StopCoroutine(id);
  for (TweenId id : tweens_) world().cancelTween(id);
  slides_.clear();
  tweens_.clear();
  UpdatePosition(end);
  MoveFinished();
}

Routine LudoPawnController::MoveDelayed(int delay, Vec2 from, Vec2 to, float time, bool last, bool playSound) {
  gameObject().localScale = Vec3{1.2f * initScale.x, 1.2f * initScale.y, gameObject().localScale.z};
  co_await wait(static_cast<double>(singlePathSpeed) * delay);
  if (playSound && !sound.empty()) {
    // The counter runs on across moves and wraps over the list: with 3 sounds, a count of 4 plays
    // entry 1.
    if (AudioSource* step = sound[static_cast<std::size_t>(currentStepSound) % sound.size()].get()) step->Play();
    currentStepSound += 1;
  }
  TweenSpec spec;
  spec.from = from;
  spec.to = to;
  spec.seconds = time;
  spec.onUpdate = [this](Vec2 value) { UpdatePosition(value); };
  // Only the final slide reports, so a move of several cells has a single arrival.
  if (last) spec.onComplete = [this] { MoveFinished(); };
  tweens_.push_back(world().tween(gameObject(), std::move(spec)));
}

void LudoPawnController::tellShown(int from) const {
  // A pawn that stays where it is shown is not reported, for instance one sent to the yard while
  // already there.
  if (from == currentPosition) return;
  if (const LudoGameController* board = controller(); board && board->listener)
    board->listener->pawnShown(playerIndex, index, from, currentPosition);
}

void LudoPawnController::tellJoint(const LudoPawnController& other, bool formed) const {
  if (const LudoGameController* board = controller(); board && board->listener)
    board->listener->jointChanged(playerIndex, index, other.index, formed);
}

void LudoPawnController::UpdatePosition(Vec2 pos) { gameObject().anchoredPosition = pos; }

void LudoPawnController::resetScale() { gameObject().localScale = initScale; }

void LudoPawnController::setPlayerIndex(int seat) { playerIndex = seat; }

void LudoPawnController::showSingle(bool single) {
  if (GameObject* top = pawnTop.get()) top->SetActive(single);
  if (GameObject* pair = pawnTopMultiple.get()) pair->SetActive(!single);
}

void LudoPawnController::leaveJoint() {
  // Fetched before the reset below, because partner() reads the very link that is cleared.
  LudoPawnController* other = partner();
  if (other) tellJoint(*other, false);
  showSingle(true);
  pawnInJoint.reset();
  mainInJoint = false;
  if (other) {
    other->showSingle(true);
    other->pawnInJoint.reset();
    other->mainInJoint = false;
  }
}

// ---------------------------------------------------------------- arrival

void LudoPawnController::MoveFinished() {
  moving_ = false;
  // The pawn that leads a joint acts for the pair, so its arrival must come first: a partner
  // whose last slide ends earlier waits for it.
  if (LudoPawnController* leader = partner(); leader && !mainInJoint && leader->mainInJoint && leader->isMoving()) {
    waitingForLeader_ = true;
    return;
  }
  // Remembered before arrive, which may break the joint and leave partner() empty.
  LudoPawnController* follower = mainInJoint ? partner() : nullptr;
  arrive();
  // Tested again after the leader's arrival. If the follower has not finished sliding, it is not
  // waiting yet and its own MoveFinished plays its arrival.
  if (follower && follower->waitingForLeader_) {
    follower->waitingForLeader_ = false;
    follower->arrive();
  }
}

void LudoPawnController::arrive() {
  auto& gm = registry();
  Log& out = log();
  out.write("CurrentPlayerBeforeEnd " + seatName(gm));
  resetScale();
  if (currentPosition < 0) return;  // a slide back to the yard ended
  LudoPathObjectController* cell = cellAt(currentPosition);
  LudoGameController* board = controller();
  if (!cell || !board) return;
  // Both pawns of a joint list themselves, and this comes before the outcome is played because
  // playPosition relies on the cell's list and count.
  cell->AddPawn(gameObject());
  if (isInJoint() && !mainInJoint) return;  // the leading pawn acts for the pair

  out.write("Main in joint");
  out.write("Pawns count: " + std::to_string(cell->count()));
  // The rules core applies the move; the pawns play what it did.
  const LudoGameController::Arrival arrival = board->moveArrived(*this);
  const rules::MoveOutcome& outcome = arrival.outcome;
  const bool home = outcome.arrivedHome > 0;  // this pawn is one the move brought home
  // The position is shown whoever moved; the checks below only decide who plays the turn's
  // consequences.
  playPosition(*board, *cell, outcome, home);
  // The seat's own device plays its move's consequences: the local human's, or a computer's,
  // which every device plays.
  PlayerObject* mover = ownerSeat();
  const bool botTurn = mover && mover->isBot;
  if ((myTurn || botTurn) && home) out.write("FINISHSSSS");
  MatchHooks* match = board->gUIController();
  if (!arrival.playsTurn || !outcome.applied) {
    if (match) match->restartTimer();  // the partner's arrival plays the rest, or nothing moved
    return;
  }
  // A seat the server plays (its player is not there) finishes on every device alike, as a
  // computer's does: its own device may be gone.
  const bool serverMove = match && match->serverPlaysTurn() && mover && !mover->isBot;
  if ((myTurn || botTurn || serverMove) && outcome.seatFinished) {
    if (arrival.late) {
      out.write("Seat finished after its turn ended: " + (mover ? mover->name : std::string()));
      return;
    }
    if (match) match->FinishedGame(playerIndex);
    return;
  }
  // A human's pawn moved without a local tap stops here: its position is up to date, but this
  // arrival neither rolls again nor ends the turn.
  if (!((myTurn && gm.diceShot) || botTurn)) {
    if (match) match->restartTimer();
    return;
  }
  // playTurnStep acts on the seat now on turn, so a late arrival could hand that seat a roll it
  // did not earn.
  if (arrival.late) {
    out.write("Move arrived after its turn ended: " + gameObject().name());
    return;
  }
  playTurnStep(*board, outcome, botTurn);
}

void LudoPawnController::playPosition(LudoGameController& board, LudoPathObjectController& cell, const rules::MoveOutcome& outcome,
                                      bool home) {
  // An old joint is dissolved before a new one is formed, since the next step joins only a pawn
  // that is single.
  if (outcome.jointBroken && isInJoint()) leaveJoint();
  if (outcome.jointWith.valid())
    if (LudoPawnController* other = board.seatPawn(outcome.jointWith.seat, outcome.jointWith.pawn); other && !isInJoint()) {
      log().write("Joint");
      // The arriving pawn leads the new pair and the one already standing there follows.
      mainInJoint = true;
      pawnInJoint = other->gameObject().handle();
      other->mainInJoint = false;
      other->pawnInJoint = gameObject().handle();
      showSingle(false);
      other->showSingle(false);
      tellJoint(*other, true);
    }
  PlayerObject* mover = ownerSeat();
  for (const rules::PawnId id : outcome.captured) {
    LudoPawnController* other = board.seatPawn(id.seat, id.pawn);
    if (!other || !cell.contains(other->gameObject())) continue;  // went with its partner
    if (mover)
      if (GameObject* lock = mover->homeLockObjects.get()) lock->SetActive(false);
    other->GoToInitPosition(false);
    // GoToInitPosition normally has taken the pawn off already; removing an unlisted pawn does
    // nothing.
    cell.RemovePawn(other->gameObject());
  }
  // Comes after the captures, so only the pawns that remain share the cell's width.
  if (!isInJoint()) RepositionPawns(cell.count(), currentPosition);
  if (home)
    if (AudioSource* homeSound = inHomeSound.get()) homeSound->Play();
}

// The order of the cases matters: a bonus move changes nothing about the turn, a further roll
// keeps it running with no end scheduled, and only what is left schedules an end.
void LudoPawnController::playTurnStep(LudoGameController& board, const rules::MoveOutcome& outcome, bool botTurn) {
  Log& out = log();
  MatchHooks* match = board.gUIController();
  if (outcome.bonusMove) {
    out.write("Bonus move arrived: the arrow landing's end of turn stands");
    return;
  }
  if (outcome.extraRoll) {
    if (PlayerObject* seat = board.currentSeat())
      if (GameDiceController* dice = board.diceOf(*seat)) dice->EnableShot();
    if (match) match->restartTimer();
    return;
  }
  out.write("Move finished call finish turn");
  if (outcome.arrowBonus) {
    if (LudoPawnController* first = instance().get()) out.write(first->playerBot ? "PLAYER" : "BOT");
    // Must precede the bonus roll: from here on moveStarted leaves the end tickets valid, so the
    // bonus move cannot void the end scheduled below.
    board.arrowEndScheduled();
    // A refereed match's bonus is the server's, an ArrowBonus event every device plays. Offline
    // a computer seat is played by every device, so its bonus comes from the shared list; the
    // local human's bonus move is sent with its PawnMove.
    if (match && match->serverRolls()) {
      board.arrowLanded();
    } else {
      const int bonus = botTurn ? board.nextBotArrowBonus() : random().between(1, 5);
      if (board.listener) board.listener->arrowBonusDrawn(playerIndex, bonus, !botTurn);
      if (PlayerObject* seat = board.currentSeat())
        if (GameDiceController* dice = board.diceOf(*seat)) dice->RollBonusStart(bonus);
    }
  }
  StartCoroutine(CheckTurnDelay(outcome.turnEndsIn));
  out.write("CurrentPlayerAfterEnd " + seatName(registry()));
}

Routine LudoPawnController::CheckTurnDelay(double seconds) {
  LudoGameController* board = controller();
  if (!board) co_return;
  // Taken before the wait, so it names the turn as it is now. If it holds turn 4, generation 2 and
  // an ordinary move starts meanwhile, the board is at generation 3 and endTurn does nothing.
  const LudoGameController::TurnEndTicket ticket = board->turnEndTicket();
  co_await wait(seconds);
  // Looked up again because the board may have gone during the wait.
  if (LudoGameController* still = controller()) still->endTurn(ticket);
}

// ---------------------------------------------------------------- computer's score

int LudoPawnController::GetMoveScore(int steps) const {
  const LudoGameController* board = controller();
  return board ? rules::moveScore(board->boardState(), {playerIndex, index}, steps) : 0;
}

// ---------------------------------------------------------------- layout of one cell

void LudoPawnController::RepositionPawns(int otherCount, int position) {
  const LudoPathObjectController* cell = cellAt(position);
  if (!cell) return;
  // Never reaches past the cell's list, even when the caller's count is too high.
  const int n = std::min(otherCount, cell->count());
  if (n <= 0) return;
  // Other seats' pawns first (in reverse list order), then the local player's in list order:
  // the local player's pawns end up rightmost and on top.
  const int mine = registry().myPlayerIndex;
  std::vector<int> order;
  std::vector<int> local;
  // With the list mine, other, mine, other (0 to 3), the walk from the end collects others 3, 1
  // and local 2, 0; turning the local ones round gives the order 3, 1, 0, 2.
  for (int i = n - 1; i >= 0; --i) {
    const LudoPawnController* p = cell->pawnAt(i);
    (p && p->playerIndex == mine ? local : order).push_back(i);
  }
  order.insert(order.end(), local.rbegin(), local.rend());
  // The pawns share a row 20 units wide and shrink as they get more: one pawn keeps full scale,
  // two stand 10 apart at 0.95, four stand 5 apart at 0.85.
  const float step = 20.0f / static_cast<float>(n);
  const float scale = 1.0f - 0.05f * static_cast<float>(n) + 0.05f;
  const Vec2 centre = cell->position();
  for (int k = 0; k < n; ++k) {
    LudoPawnController* p = cell->pawnAt(order[static_cast<std::size_t>(k)]);
    if (!p) continue;
    GameObject& object = p->gameObject();
    // Centres the row on the cell: one pawn gets offset 0, two get -5 and 5, four get -7.5, -2.5,
    // 2.5 and 7.5.
    object.anchoredPosition = {centre.x + step * static_cast<float>(k) + step * 0.5f - step * 0.5f * static_cast<float>(n),
                               centre.y};
    object.localScale = Vec3{scale * initScale.x, scale * initScale.y, 0.0f};
    // Raised one after another, so each pawn is drawn above those to its left.
    object.SetAsLastSibling();
  }
}

GameManager& LudoPawnController::registry() const {
  // Looked up on first use and kept for later calls.
  if (!registry_) registry_ = &GameManager::Instance(world());
  return *registry_;
}

}  // namespace quorvana
