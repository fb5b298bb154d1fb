/*
 * Runs the turns of the board game and turns rolls into pawn moves. Opening a turn raises turn_;
 * delayed rolls, moves and turn ends remember the number they began under and are dropped once it
 * is out of date. A roll arrives in HighlightPawnsToMove after the dice's animation, the rules
 * core says what it allows, and the result is a move, a wait for a tap or a scheduled end of turn.
 * Rolls and moves of other devices enter through OnEvent and are checked before they are played.
 * Computer seats read shared lists at botCounter, so devices stay in step only if they read and
 * raise it in the same order.
 */
#include "board/LudoGameController.h"

#include <cmath>
#include <stdexcept>

#include "board/GameDiceController.h"
#include "board/LudoPawnController.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "rules/ComputerLevels.h"
#include "state/GameManager.h"

namespace quorvana {
namespace {

// Gives null both for an empty handle and for an object without a pawn controller, so callers test
// one result.
LudoPawnController* pawnOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<LudoPawnController>() : nullptr;
}

}  // namespace

void LudoGameController::Awake() { registry().miniGame = this; }

void LudoGameController::Start() {
  fitBoard();
  findMatchHooks();
}

void LudoGameController::OnDestroy() {
  auto& gm = registry();
  // Cleared only if the entry is still this board; another board may have registered itself in the
  // meantime.
  if (gm.miniGame.get() == this) gm.miniGame.reset();
}

void LudoGameController::fitBoard() {
  GameObject* board = gameBoard.get();
  GameObject* frame = gameBoardScaler.get();
  // The width is the divisor below, so a board without one keeps its scale.
  if (!board || !frame || board->size.x <= 0.0f) return;
  // Widths alone decide the scale: a frame of 900 and a board of 600 give 1.5 in x and y.
  const float k = frame->size.x / board->size.x;
  board->localScale = Vec3{k, k, 0.0f};
}

void LudoGameController::findMatchHooks() {
  GameObject* gui = GameGui.get();
  if (!gui) gui = world().findEvenInactive("GameGui");
  if (!gui) return;
  GameGui = gui->handle();
  for (const auto& component : gui->components()) {
    // The hooks are an interface that some component of the GUI object implements, hence the cast;
    // the first match is taken. Both pointers are stored because the component reference is what
    // gUIController tests before it hands out the hooks.
    if (auto* hooks = dynamic_cast<MatchHooks*>(component.get())) {
      guiComponent_ = component.get();
      guiHooks_ = hooks;
      return;
    }
  }
}

MatchHooks* LudoGameController::gUIController() const { return guiComponent_ ? guiHooks_ : nullptr; }

// ---------------------------------------------------------------- the current seat

PlayerObject* LudoGameController::currentSeat() const { return registry().currentPlayer.get(); }

bool LudoGameController::currentSeatIsBot() const {
  const PlayerObject* seat = currentSeat();
  return seat && seat->isBot;
}

GameDiceController* LudoGameController::diceOf(const PlayerObject& seat) const {
  GameObject* object = seat.dice.get();
  return object ? object->GetComponent<GameDiceController>() : nullptr;
}

// The first entry of the dice list stands for this device; an empty list gives null.
GameDiceController* LudoGameController::localDice() const {
  if (dice.empty()) return nullptr;
  GameObject* object = dice.front().get();
  return object ? object->GetComponent<GameDiceController>() : nullptr;
}

// ---------------------------------------------------------------- turns

void LudoGameController::startTurn() {
  // Raising the number is what cancels the previous turn's pending rolls, moves and end tickets.
  // The fields below belong to one turn, so half an Arrow bonus left from the last turn cannot
  // pair with a landing in this one.
  ++turn_;
  endGeneration_ = 0;
  turnEnded_ = false;
  serverBonus_ = 0;
  landingArrived_ = false;
}

void LudoGameController::serverArrowBonus(int value) {
  // Zero means that no bonus is waiting, so it must not get in as a value.
  if (value < 1 || value > 5) return;
  serverBonus_ = value;
  playBonusWhenBothCame();
}

void LudoGameController::arrowLanded() {
  landingArrived_ = true;
  playBonusWhenBothCame();
}

void LudoGameController::playBonusWhenBothCame() {
  // The server's value and the pawn's landing may come in either order. If 3 comes first, it is
  // stored and this returns; the landing then plays 3. With the landing first, the value triggers
  // it.
  if (serverBonus_ == 0 || !landingArrived_) return;
  const int bonus = serverBonus_;
  // Both halves are cleared before the roll starts, so a repeated landing cannot play the same
  // bonus again.
  serverBonus_ = 0;
  landingArrived_ = false;
  if (PlayerObject* seat = currentSeat())
    if (GameDiceController* seatDice = diceOf(*seat)) seatDice->RollBonusStart(bonus);
}

void LudoGameController::TurnStarted() {
  startTurn();
  rules::BoardState& state = heldState();
  // The playing flags are refreshed before the rules turn starts, so that the core works with the
  // seats the match still counts as active.
  seatsPlayingFromMatch(state);
  // The match has put a seat on turn: from now on the core holds whose turn it is.
  const auto& seats = registry().playerObjects;
  // The core's own seat is the fallback when the match's current player is not among the seats.
  int seat = state.turn;
  for (std::size_t s = 0; s < seats.size() && s < rules::kSeats; ++s)
    if (seats[s] && seats[s] == registry().currentPlayer) seat = static_cast<int>(s);
  startRulesTurn(seat);
  openHomeLocksIfStuck();
}

void LudoGameController::startRulesTurn(int seat) {
  rules::startTurn(heldState(), seat);
  mirrorSeats();
}

void LudoGameController::seatsPlayingFromMatch(rules::BoardState& state) const {
  // The match knows who still plays (finished and departed seats do not).
  const MatchHooks* match = gUIController();
  // Without a match, all seats count as playing.
  for (int s = 0; s < state.seatCount; ++s)
    state.seats[static_cast<std::size_t>(s)].playing = !match || match->isSeatActive(s);
}

void LudoGameController::endTurn(TurnEndTicket ticket) {
  // A ticket fails if it comes from another turn, if its generation is out of date within this
  // turn, or if the turn has already been ended. A ticket of turn 4 that fires in turn 5 thus does
  // nothing, and two valid tickets cannot finish the same turn twice.
  if (ticket.turn != turn_ || ticket.generation != endGeneration_ || turnEnded_) {
    log().write("End of turn ignored: its turn is over");
    return;
  }
  MatchHooks* match = gUIController();
  if (!match) return;
  turnEnded_ = true;  // before the call: the hand-over starts the next turn inside it
  match->SendFinishTurn();
}

void LudoGameController::scheduleEndOfTurn(double seconds) {
  // The ticket is taken now and not when the delay runs out; taken later, it would match whatever
  // turn was then running and end that one.
  const TurnEndTicket ticket = turnEndTicket();
  Invoke("sendFinishTurnWithDelay", seconds, [this, ticket] { endTurn(ticket); });
}

void LudoGameController::sendFinishTurnWithDelay() { endTurn(turnEndTicket()); }

void LudoGameController::setMyTurn() {
  startTurn();
  // Passes the core's present seat, so this restarts the rules turn without choosing another
  // player.
  startRulesTurn(state_.turn);
  registry().diceShot = false;
  // The dice of the seat on turn when this device plays it (pass-and-play: any person's).
  const PlayerObject* seat = currentSeat();
  GameDiceController* own = seat ? diceOf(*seat) : nullptr;
  // This comes last because a computer seat's EnableShot goes straight to BotTurn(false), which
  // captures the turn number set above.
  if (GameDiceController* mine = own && own->isMyDice ? own : localDice()) mine->EnableShot();
}

void LudoGameController::setOpponentTurn() {
  startTurn();
  startRulesTurn(state_.turn);
  registry().diceShot = false;
  // Every dice this device rolls goes off (pass-and-play: each person's).
  for (const ObjectHandle& handle : dice)
    if (GameObject* object = handle.get())
      if (auto* mine = object->GetComponent<GameDiceController>(); mine && mine->isMyDice) mine->DisableShot();
  Unhighlight();
}

void LudoGameController::CheckShot() { throw std::logic_error("CheckShot is not implemented by the board game"); }

void LudoGameController::BotTurn(bool first) {
  // With first false the caller has already opened the turn, and opening it again would outdate
  // what was scheduled under it.
  if (first) {
    startTurn();
    startRulesTurn(state_.turn);
  }
  // Copied into the callback, because turn_ itself may have moved on when the delay ends.
  const std::uint64_t turn = turn_;
  Invoke("RollDiceWithDelay", nextBotDelay(), [this, turn] {
    if (!isTurnRunning(turn)) {
      log().write("Computer roll dropped: its turn is over");
      return;
    }
    RollDiceWithDelay();
  });
  // The delay above was read at the old counter and the roll reads at the raised one: a delay at 4
  // is followed by a dice value at 5.
  botCounter += 1;
}

void LudoGameController::RollDiceWithDelay() {
  if (MatchHooks* match = gUIController(); match && match->serverRolls()) {
    match->requestRoll();  // the room's master asks; every device plays the server's DiceRoll
    return;
  }
  PlayerObject* seat = currentSeat();
  GameDiceController* seatDice = seat ? diceOf(*seat) : nullptr;
  if (!seatDice) {
    log().write("Computer roll without a dice");
    return;
  }
  // The value is read at the present counter without raising it; the next raise comes from
  // BotTurn, a paused move or an Arrow bonus.
  seatDice->RollDiceBot(nextBotDiceValue());
}

// ---------------------------------------------------------------- computer lists

float LudoGameController::nextBotDelay() {
  // Reads without moving the counter, so the caller must add 1 once it has used the delay. The
  // entry is worked out again merely for the log.
  const auto& delays = registry().botDelays;
  rules::DrawFault fault = rules::DrawFault::Good;
  const float delay = rules::computerDelay(delays, botCounter, &fault);
  const int entry = rules::drawEntry(delays, botCounter);
  if (fault == rules::DrawFault::NoLists) log().write("Computer delays are empty: waiting 1 s");
  if (fault == rules::DrawFault::BadEntry)
    log().write("Bad computer delay at " + std::to_string(entry) + ": " + std::to_string(delays[static_cast<std::size_t>(entry)]));
  return delay;
}

int LudoGameController::nextBotDiceValue() {
  const auto& gm = registry();
  rules::DrawFault fault = rules::DrawFault::Good;
  const int value = rules::computerDiceValue(gm.botDiceValues, gm.botDelays, botCounter, &fault);
  // The entry is worked out from the delay list, also for a dice value, so the length of that list
  // matters to both.
  const int entry = rules::drawEntry(gm.botDelays, botCounter);
  if (fault == rules::DrawFault::BadEntry)
    log().write("Bad computer dice value at " + std::to_string(entry) + ": " +
                std::to_string(gm.botDiceValues[static_cast<std::size_t>(entry)]));
  // The same on every device, since every device holds the same lists and counter.
  if (fault == rules::DrawFault::NoEntry || fault == rules::DrawFault::NoLists)
    log().write("No computer dice value at " + std::to_string(entry));
  return value;
}

int LudoGameController::nextBotArrowBonus() {
  const int value = nextBotDiceValue();
  // Raised after the read: with the counter at 8, the bonus comes from 8 and the next reader
  // starts at 9.
  botCounter += 1;
  return rules::arrowBonusOf(value);
}

// ---------------------------------------------------------------- move selection

void LudoGameController::collectMovablePawns(int value) {
  // Cleared before the seat is checked, so a missing seat leaves an empty list and not the last
  // roll's pawns.
  botPawns.clear();
  PlayerObject* seat = currentSeat();
  if (!seat) return;
  for (const ObjectHandle& handle : seat->pawns)
    if (LudoPawnController* pawn = pawnOf(handle); pawn && pawn->CheckIfCanMove(value)) botPawns.push_back(handle);
}

LudoPawnController* LudoGameController::chooseBotPawn(const std::vector<ObjectHandle>& pawns, int value) const {
  // The rules core chooses on the position; the candidates are the pawns of one seat.
  std::vector<LudoPawnController*> candidates;
  std::vector<int> indices;
  for (const ObjectHandle& handle : pawns)
    if (LudoPawnController* pawn = pawnOf(handle)) {
      candidates.push_back(pawn);
      indices.push_back(pawn->index);
    }
  if (candidates.empty()) return nullptr;
  const int seat = candidates.front()->playerIndex;
  const int chosen = rules::chooseMove(boardState(), seat, indices, value);
  for (LudoPawnController* pawn : candidates)
    if (pawn->index == chosen) return pawn;
  // If the core's answer matches none of the candidates, the first one moves, so a non-empty list
  // yields a pawn.
  return candidates.front();
}

int LudoGameController::computerChoice(const rules::BoardState& state, std::span<const int> pawns, int value) const {
  const PlayerObject* seat = currentSeat();
  // A missing seat plays at the Normal level.
  const rules::ComputerLevel level = seat ? seat->level : rules::ComputerLevel::Normal;
  // Seeded by the position and the reads so far, so every device of the match moves alike.
  return rules::chooseLevelMove(level, state, state.turn, pawns, value, rules::levelSeed(state, botCounter));
}

// The player argument is ignored; the seat comes from the core's turn.
void LudoGameController::HighlightPawnsToMove(int /*player*/, int value) {
  if (value < 1 || value > 6) {
    log().write("Move selection dropped: dice value " + std::to_string(value));
    return;
  }
  botPawns.clear();
  MatchHooks* match = gUIController();
  if (match) match->restartTimer();
  steps = value;
  rules::BoardState& state = heldState();
  // The core decides here and the branches below carry its step out. mirrorSeats comes after it,
  // so that it works from the state the roll has left.
  const rules::RollStep step = rules::afterRoll(state, value);
  mirrorSeats();
  if (step.kind == rules::RollStep::Kind::ThirdSix) {  // the third six in a row forfeits the roll
    if (match) scheduleEndOfTurn(1.0);
    return;
  }
  // botPawns is filled by asking the pawns themselves, while the choice below works from the
  // core's step.pawns.
  collectMovablePawns(value);
  const bool bot = currentSeatIsBot();
  // Null if the step names no pawn or the pawn cannot be found. An Only step without a mover then
  // falls through to the last branch, where a match can still end the turn.
  LudoPawnController* mover = step.pawns.empty() ? nullptr : seatPawn(state.turn, step.pawns.front());
  if (step.kind == rules::RollStep::Kind::Only && mover) {
    // One pawn, or the pair of a joint (moved on the pawn that does not lead), moves by itself.
    if (bot)
      StartCoroutine(movePawn(mover->gameObject().handle(), false));
    else
      mover->MakeMove();
  } else if (step.kind == rules::RollStep::Kind::Choose) {
    // Refereed, a computer's bonus move goes without its pause: the server moved it at once,
    // and the turn's end three seconds after the landing must not come first.
    const bool pause = !(inArrowBonus() && match && match->serverRolls());
    // The choice is made in the condition, before movePawn raises the counter; the seed depends on
    // that counter, so the order must stay.
    if (bot)
      if (LudoPawnController* chosen = seatPawn(state.turn, computerChoice(state, step.pawns, value)))
        StartCoroutine(movePawn(chosen->gameObject().handle(), pause));
    // A human taps one of the highlighted pawns.
  } else if (match) {
    log().write("game controller call finish turn");
    // Stops the timer restarted at the top, since there is nothing to choose.
    match->PauseTimers();
    // The landing that led to the bonus has its own end of turn; a second one scheduled here could
    // come before it.
    if (inArrowBonus()) {
      log().write("Bonus moves nothing: the arrow landing's end of turn stands");
      return;
    }
    scheduleEndOfTurn(1.0);
  }
}

// The pawn is passed as a handle by value, since the routine outlives the caller's arguments while
// it waits, and it is looked up again after the pause in case the object has gone.
Routine LudoGameController::movePawn(ObjectHandle pawn, bool delay) {
  const std::uint64_t turn = turn_;
  // Counted while the move is still to start, however the routine ends.
  struct Due {
    // Refers to the board's own counter, so the routine must be gone before the board is. The
    // destructor also runs when a waiting routine is destroyed.
    int& count;
    explicit Due(int& c) : count(c) { ++count; }
    ~Due() { --count; }
  } due(computerMovesDue_);
  if (delay) {
    co_await wait(nextBotDelay());
    // Raised before the turn check, so the pause uses up its list entry even if the move is then
    // dropped. An unpaused move leaves the counter alone.
    botCounter += 1;
  }
  if (!isTurnRunning(turn)) {
    log().write("Computer move dropped: its turn is over");
    co_return;
  }
  if (LudoPawnController* chosen = pawnOf(pawn)) chosen->MakeMovePC();
}

void LudoGameController::Unhighlight() {
  for (const auto* list : {&Pawns1, &Pawns2, &Pawns3, &Pawns4})
    for (const ObjectHandle& handle : *list)
      if (LudoPawnController* pawn = pawnOf(handle)) pawn->Highlight(false);
}

// ---------------------------------------------------------------- seats a home lock holds for good

bool LudoGameController::openHomeLocksIfStuck() {
  auto& gm = registry();
  // Home locks exist only under this rule.
  if (!gm.needToKillOpponentToEnterHome) return false;
  rules::BoardState& state = heldState();
  seatsPlayingFromMatch(state);
  // Asked before the locks open, because opening them can give a seat a move. The answer serves
  // the log alone.
  bool anyMoves = false;
  for (int s = 0; s < state.seatCount; ++s)
    anyMoves = anyMoves || (state.seats[static_cast<std::size_t>(s)].playing && rules::seatCanMove(state, s));
  const unsigned opened = rules::openHomeLocksIfStuck(state);
  if (opened == 0) return false;
  mirrorSeats();
  for (int s = 0; s < state.seatCount; ++s) {
    PlayerObject* seat = gm.playerObjects[static_cast<std::size_t>(s)].get();
    // Bit s stands for seat s: 5 is binary 101, so the locks of seats 0 and 2 are hidden and seat
    // 1 is skipped.
    if (!seat || (opened & (1u << s)) == 0) continue;
    if (GameObject* lock = seat->homeLockObjects.get()) lock->SetActive(false);
    if (anyMoves) log().write("Home lock opened: player " + std::to_string(s) + " has no move");
  }
  if (!anyMoves) log().write("Home locks opened: no active seat can move");
  return true;
}

// ---------------------------------------------------------------- events of other devices

LudoPawnController* LudoGameController::seatPawn(int seat, int pawn) const {
  const auto& seats = registry().playerObjects;
  // Seat and pawn numbers can come from another device's event, so a negative, too large or
  // unfilled one gives null instead of reaching the lists.
  if (seat < 0 || seat >= static_cast<int>(seats.size()) || !seats[static_cast<std::size_t>(seat)]) return nullptr;
  const auto& pawns = seats[static_cast<std::size_t>(seat)]->pawns;
  if (pawn < 0 || pawn >= static_cast<int>(pawns.size())) return nullptr;
  return pawnOf(pawns[static_cast<std::size_t>(pawn)]);
}

void LudoGameController::OnEvent(int eventcode, const std::string& content, int /*senderid*/) {
  // The test takes the codes from DiceRoll to PawnRemove as one unbroken range; a board event
  // numbered outside it would be passed over here.
  if (eventcode < static_cast<int>(EnumGame::DiceRoll) || eventcode > static_cast<int>(EnumGame::PawnRemove)) {
    log().write("Received event Ludo: " + std::to_string(eventcode));
    return;  // other components handle their own codes
  }
  MatchHooks* match = gUIController();
  // This text stands when there is no match; otherwise readBoardEvent can replace it with its own
  // reason.
  std::string why = "no match reads board events";
  std::optional<BoardEvent> event = match ? match->readBoardEvent(eventcode, content, why) : std::nullopt;
  if (event) return onBoardEvent(*event);
  log().write("Received event Ludo: " + std::to_string(eventcode));
  // A roll that cannot be read still stops the timers, as a readable one does in onBoardEvent.
  if (eventcode == static_cast<int>(EnumGame::DiceRoll) && match) match->PauseTimers();
  log().write("Dropped board event " + std::to_string(eventcode) + ": " + why);
}

void LudoGameController::onBoardEvent(const BoardEvent& event) {
  log().write("Received event Ludo: " + std::to_string(static_cast<int>(codeOf(event))));
  if (const auto* roll = std::get_if<DiceRolled>(&event)) {
    if (MatchHooks* match = gUIController()) match->PauseTimers();
    onDiceRoll(*roll);
  } else if (const auto* move = std::get_if<PawnMoved>(&event)) {
    onPawnMove(*move);
  } else {
    // Takes whatever the two tests above left. A further kind of BoardEvent needs its own branch,
    // or std::get throws here.
    onPawnRemove(std::get<PawnRemoved>(event));
  }
}

void LudoGameController::onDiceRoll(const DiceRolled& roll) {
  const int value = roll.value;
  const int seat = roll.seat;
  const auto& seats = registry().playerObjects;
  GameDiceController* seatDice = nullptr;
  if (seat >= 0 && seat < static_cast<int>(seats.size()) && seats[static_cast<std::size_t>(seat)])
    seatDice = diceOf(*seats[static_cast<std::size_t>(seat)]);
  // A value of 7, or a seat without a dice, drops the roll before anything is changed here.
  if (value < 1 || value > 6 || !seatDice) {
    log().write("Dropped board event 50: no roll of " + std::to_string(value) + " for seat " + std::to_string(seat));
    return;
  }
  steps = value;
  // This starts the animation only; choosing a pawn waits for the dice's SetDiceValue.
  seatDice->RollDiceStart(value);
}

void LudoGameController::onPawnMove(const PawnMoved& move) {
  const int value = move.value;
  LudoPawnController* pawn = seatPawn(move.seat, move.pawn);
  std::string why;
  if (!pawn)
    why = "no pawn " + std::to_string(move.pawn) + " of seat " + std::to_string(move.seat);
  else if (value < 1 || value > 6)
    why = "dice value " + std::to_string(value);
  else if (const rules::MoveRefusal refusal = rules::whyNotMove(boardState(), {move.seat, move.pawn}, value);
           refusal != rules::MoveRefusal::None)
    why = rules::moveRefusalText(refusal);
  // The reasons are tested in a chain, so the rules are asked only about an existing pawn and a
  // value from 1 to 6, and the log names the first obstacle.
  if (!why.empty()) {
    log().write("Dropped board event 51: " + why);
    return;
  }
  steps = value;
  pawn->MakeMovePC();
}

void LudoGameController::onPawnRemove(const PawnRemoved& remove) {
  LudoPawnController* pawn = seatPawn(remove.seat, remove.pawn);
  // No dice value or rules check is involved in a removal; the pawn just has to exist.
  if (!pawn) {
    log().write("Dropped board event 52: no pawn " + std::to_string(remove.pawn) + " of seat " + std::to_string(remove.seat));
    return;
  }
  pawn->GoToInitPosition(false);
}

GameManager& LudoGameController::registry() const {
  // Looked up at the first use and kept, which is why the pointer can be set in a const method.
  if (!registry_) registry_ = &GameManager::Instance(world());
  return *registry_;
}

}  // namespace quorvana
