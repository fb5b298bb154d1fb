#pragma once
// The board controller, on the scene object "GameSpecific". It holds the match's rule state
// (the rules core's BoardState) and plays it: after every roll the core says what follows (the
// sixes, the movable pawns), and the board moves a pawn by itself, waits for the local human's
// tap, or takes the core's choice for a computer seat. It
// plays computer seats from the shared lists of dice values and delays, so every device plays
// them alike without sending anything, and it replays the board events of other devices.
//
// Each turn ends at most once: every end of turn the board schedules carries a ticket of its
// turn, and an end whose turn has ended does nothing. The end 3 s after an arrow landing
// stands whatever the bonus move does: that move counts (captures, home) but neither rolls
// again nor schedules an end of its own.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <string_view>
#include <vector>

#include "board/BoardEvents.h"
#include "board/BoardListener.h"
#include "board/MatchHooks.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Routine.h"
#include "rules/BoardRules.h"
#include "rules/BoardState.h"
#include "rules/ComputerDraws.h"
#include "state/IMiniGame.h"

namespace quorvana {

class GameManager;

class LudoPawnController;
class GameDiceController;
class PlayerObject;

class LudoGameController : public Cloneable<LudoGameController>, public IMiniGame {
 public:
  static constexpr const char* kObjectName = "GameSpecific";

  std::vector<ObjectHandle> dice;  // entry 0: the local player's corner
  ObjectHandle GameGui;            // the match controller's object (found by name when unset)
  std::vector<ObjectHandle> Pawns1, Pawns2, Pawns3, Pawns4;  // pawns per board corner
  ObjectHandle gameBoard, gameBoardScaler;
  int steps = 5;
  // The core's further roll and sixes in a row, as the board shows them (written from it).
  bool nextShotPossible = false;
  int SixStepsCount = 0;
  int botCounter = 0;
  std::vector<ObjectHandle> botPawns;
  // Told of every move as it starts: the moving pawn's seat, its index and the full dice value
  // (a joint moves by half of it). For observers of the match; it must not change the board.
  std::function<void(int seat, int pawn, int value)> moveStartListener;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The match controller found on GameGui, or nullptr.
  MatchHooks* gUIController() const;

  // A roll shows `steps`: find the movable pawns of the current seat and move, wait for a tap
  // or choose. `player` is not used.
  void HighlightPawnsToMove(int player, int steps);
  // Moves `pawn` for a computer seat (after a delay from the shared list when `delay`) or by
  // itself; a delayed move whose turn has ended meanwhile is dropped.
  Routine movePawn(ObjectHandle pawn, bool delay);
  // A computer's move chosen on this device has not started yet (its thinking pause runs):
  // the server's next roll for that seat waits until it has.
  bool computerMoveDue() const { return computerMovesDue_ > 0; }
  // Ends the running turn now (once).
  void sendFinishTurnWithDelay();
  void Unhighlight();
  // The computer's roll, scheduled by BotTurn.
  void RollDiceWithDelay();

  // IMiniGame
  void setMyTurn() override;
  void setOpponentTurn() override;
  void CheckShot() override;  // throws std::logic_error: the board game never calls it
  void BotTurn(bool first) override;

  // A board event from another device. It must fit the board (seat, pawn, value, the pawn's
  // route); one that does not is dropped with a log line. Sender and seat checks are the
  // match layer's (see MatchHooks.h).
  void onBoardEvent(const BoardEvent& event);
  // The same for an event's wire text (DiceRoll 50, PawnMove 51, PawnRemove 52), read by the
  // match layer (MatchHooks::readBoardEvent); other codes are left to other components.
  void OnEvent(int eventcode, const std::string& content, int senderid);

  // The match calls this at the start of every turn on every device (see MatchHooks.h).
  void TurnStarted();

  // ---- turn bookkeeping
  struct TurnEndTicket {
    std::uint64_t turn = 0;
    std::uint64_t generation = 0;
  };
  // The ticket an end of turn scheduled now carries.
  TurnEndTicket turnEndTicket() const { return {turn_, endGeneration_}; }
  // Ends the turn (SendFinishTurn) when the ticket's turn is still running and no move (other
  // than an arrow bonus move) started after the ticket was taken; otherwise logs and does
  // nothing.
  void endTurn(TurnEndTicket ticket);
  // A move of this turn starts: ends scheduled before it no longer count, except the end
  // after an arrow landing, which passes the turn whatever the bonus move does.
  void moveStarted() {
    if (!inArrowBonus()) ++endGeneration_;
  }
  // Arrow: the turn's end, 3 s after an arrow landing, is scheduled; until it comes, moves of
  // this turn are bonus moves (counted, but they neither roll again nor end the turn).
  void arrowEndScheduled() { arrowTurn_ = turn_; }
  bool inArrowBonus() const { return arrowTurn_ == turn_ && !turnEnded_; }
  // A refereed match's Arrow bonus for a seat this device plays: the server's value
  // (serverArrowBonus) and the landing it is for (arrowLanded) may come in either order; the
  // bonus roll plays once both are there.
  void serverArrowBonus(int value);
  void arrowLanded();
  std::uint64_t currentTurn() const { return turn_; }
  bool isTurnRunning(std::uint64_t turn) const { return turn == turn_ && !turnEnded_; }

  // ---- the current seat and its pieces
  PlayerObject* currentSeat() const;
  bool currentSeatIsBot() const;
  GameDiceController* diceOf(const PlayerObject& seat) const;
  GameDiceController* localDice() const;

  // ---- computer seats
  // Entry (botCounter + 1) mod N of the shared lists; unusable entries give a safe value.
  float nextBotDelay();
  int nextBotDiceValue();
  // The arrow bonus (1-5) of a computer seat, taken from the shared dice list so that every
  // device draws the same; consumes one entry.
  int nextBotArrowBonus();
  // The first pawn with the highest score among `pawns` (nullptr when empty).
  // The pawn the computer seat on turn moves among `pawns`, at that seat's level.
  int computerChoice(const rules::BoardState& state, std::span<const int> pawns, int value) const;
  LudoPawnController* chooseBotPawn(const std::vector<ObjectHandle>& pawns, int value) const;
  // The current seat's pawns that may move by `value`, in pawn order; highlights them.
  void collectMovablePawns(int value);

  // ---- the position
  // The rules core's BoardState holds the rule state: where every pawn stands (its cells'
  // arrival order and joints), the home locks and finished pawns; the pawn components show it
  // and the seat records (PlayerObject::canEnterHome, finishedPawns), SixStepsCount and
  // nextShotPossible are written from it. The turn cycle starts each turn (TurnStarted), and
  // from then on the core holds whose turn it is.
  const rules::BoardState& boardState() const;
  // What the pawn components show, read from them: the held position once every slide ended.
  rules::BoardState shownState() const;
  // Set-up: a pawn at a route position (-1: the yard), listed last on its cell; two pawns of a
  // seat made a joint on the cell where they stand, `leader` acting for the pair.
  void placePawn(int seat, int pawn, int position);
  // Set-up: opens or shuts a seat's home lock (the lock picture is the caller's).
  void setHomeOpen(int seat, bool open);
  // Set-up: the sixes the seat on turn has rolled in a row.
  void setSixesInRow(int sixes);
  void joinPawns(int seat, int leader, int other);
  // A pawn starts a move by the full dice `value`. The rules core must allow it: when it does
  // not, the reason is logged, false comes back and nothing may start. The core applies the
  // move on the pawn's arrival.
  bool moveStarting(const LudoPawnController& pawn, int value);
  // What an arrival plays: the core's outcome of the move (nothing applied when this pawn
  // started no move), whether this arrival plays the turn's part of it (the further roll, the
  // finish, the end of the turn) and whether the move's turn is over.
  struct Arrival {
    rules::MoveOutcome outcome;
    bool playsTurn = true;  // false for the leader of a joint that fell apart: its partner's arrival plays it
    bool late = false;
  };
  // The pawn acting for a move arrives (the leader of a joint, or after the joint fell apart its
  // partner): the core applies the move (a late one without touching the turn under way), the
  // seat records follow the core, and the outcome comes back for the pawns to play.
  Arrival moveArrived(const LudoPawnController& pawn);
  // A pawn goes back to its yard (captured, or its owner left), with its joint partner.
  void pawnSentToYard(const LudoPawnController& pawn);
  // A refereed match's resync: the server's position text (rules/PositionText.h) replaces the
  // held position's pawns, joints, home locks and finished pawns, and every pawn stands where
  // it says at once (slides under way end first). Whose turn it is and what it awaits stay.
  // False, with nothing changed, when the text does not fit this match.
  bool adoptPosition(std::string_view text);
  // Pawn `pawn` of seat `seat`, or nullptr.
  LudoPawnController* seatPawn(int seat, int pawn) const;
  // The observer told of rolls, moves, captures and joints as they happen (not owned), or
  // nullptr.
  BoardListener* listener = nullptr;
  // The seat whose dice object is `dice`, or -1.
  int seatOfDice(const GameObject& dice) const;

  // The rules core opens the home lock of every active seat that has no move by any value
  // (rules::openHomeLocksIfStuck); the seat records and lock pictures follow. True when it did.
  bool openHomeLocksIfStuck();

 private:
  // The device's registry, looked up once (it lives as long as the world).
  GameManager& registry() const;
  mutable GameManager* registry_ = nullptr;
  void fitBoard();
  void findMatchHooks();
  void scheduleEndOfTurn(double seconds);
  void onDiceRoll(const DiceRolled& roll);
  void onPawnMove(const PawnMoved& move);
  void onPawnRemove(const PawnRemoved& remove);
  void startTurn();
  void syncSeats() const;
  rules::BoardState& heldState();

  Ref<Component> guiComponent_;
  MatchHooks* guiHooks_ = nullptr;
  std::uint64_t turn_ = 1;
  std::uint64_t endGeneration_ = 0;
  std::uint64_t arrowTurn_ = 0;  // the turn whose arrow landing scheduled its end
  // Refereed: the server's bonus of this turn and whether its landing arrived here.
  int serverBonus_ = 0;
  int computerMovesDue_ = 0;
  bool landingArrived_ = false;
  void playBonusWhenBothCame();
  bool turnEnded_ = false;
  struct PendingMove {
    rules::PawnId pawn;
    int value = 0;
    std::uint64_t turn = 0;  // the turn it started in
  };
  struct DeferredArrival {
    rules::PawnId pawn;
    Arrival arrival;
  };
  // The seat records and board fields that show the core's state, written from it.
  void mirrorSeats();
  void seatsPlayingFromMatch(rules::BoardState& state) const;
  // The core's turn of `seat` starts (no sixes, a roll awaited).
  void startRulesTurn(int seat);
  std::optional<DeferredArrival> deferred_;  // the turn's part of a move, for the partner of a joint that fell apart
  mutable rules::BoardState state_;
  mutable std::array<ObjectHandle, rules::kSeats> cornerOf_{};  // each seat's first pawn, its corner known
  std::vector<PendingMove> pendingMoves_;  // started, not yet arrived
};

}  // namespace quorvana
