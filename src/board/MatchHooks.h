#pragma once
// The seam between the board and the match session.
//
// The board (cells, pawns, dice, the board controller) never depends on the match session. What
// it needs from it is this small interface, implemented by the match controller's component on
// the scene object named "GameGui". The board controller finds it at start (first component of
// "GameGui" that implements MatchHooks); while none is found, the operations that need it are
// skipped (a board without a match, as in rule tests).
//
// All calls happen on the world's main thread, inside a frame. None of them may destroy board
// objects synchronously (use World::destroy, which waits for the end of the frame).
#include <optional>
#include <string>

#include "board/BoardEvents.h"

namespace quorvana {

class MatchHooks {
 public:
  virtual ~MatchHooks() = default;

  // Ends the current turn on this device and hands the turn on (the match controller's
  // SendFinishTurn). The board calls it at most once per turn: one second after a move that
  // earned no further roll (three seconds after landing on an arrow cell), one second after a
  // roll that moves nothing, and one second after a third six in a row. For a computer seat it
  // passes the turn locally; for the local human it also tells the other devices.
  virtual void SendFinishTurn() = 0;

  // Refills the current seat's turn-timer ring and lets it run (restartTimer): after a roll
  // shows its value, after every arrival of a move and when a further roll is granted.
  virtual void restartTimer() = 0;

  // Stops the current seat's ring where it is (PauseTimers): while the dice rolls and while a
  // pawn moves, so that an animation never costs the player time.
  virtual void PauseTimers() = 0;

  // The seat of `playerIndex` (the moving pawn's seat, which is the seat on turn) has just
  // finished: its last needed pawn reached home on the device that plays its moves. The match
  // records the finishing order and, as for every finish, ends that seat's turn itself; the
  // board starts no further roll and schedules no end of turn after calling this.
  virtual void FinishedGame(int playerIndex) = 0;

  // The player index on turn (currentPlayerIndex); written into DiceRoll and PawnMove texts.
  virtual int GetCurrentPlayerIndex() const = 0;

  // True while the seat at `playerIndex` is still playing (neither finished nor left). The
  // board asks it at the start of a turn and before opening home locks: the rules core then
  // knows who plays, and opens the lock of every playing seat that has no move by any value.
  virtual bool isSeatActive(int playerIndex) const = 0;

  // Sends a board event (a DiceRolled or PawnMoved of the local human) to the other devices of
  // the room, reliably and in order; does nothing when the device is not in a room. The match
  // layer writes its wire text.
  virtual void RaiseBoardEvent(const BoardEvent& event) = 0;

  // Reads the wire text of a board event of `code` (the match layer alone knows the wire
  // form); nothing, with the reason in `why`, when the text is not one. Used by the board's
  // text entry LudoGameController::OnEvent.
  virtual std::optional<BoardEvent> readBoardEvent(int code, const std::string& text, std::string& why) const = 0;

  // The server rolls this match's dice (a refereed match): a tap on the dice, or a computer
  // seat's roll, asks it (requestRoll) and the value comes back as a DiceRoll event for every
  // device alike, the Arrow bonus as one too; the device draws nothing. False: the device
  // draws (offline play).
  virtual bool serverRolls() const { return false; }
  // Asks the server to roll for the seat on turn, when this device acts for it (its own
  // player's seat, or a computer seat on the room's master device); else does nothing.
  virtual void requestRoll() {}

  // Plays the match's "your turn" sound (the match controller's myTurnSource); called by the
  // local dice when the local human may roll.
  virtual void PlayMyTurnSound() = 0;
};

// What the match session must do for the board, besides implementing MatchHooks:
//
// * Turn starts. In SetTurn, on every device and for every kind of turn (local human, computer,
//   another device's human), call LudoGameController::TurnStarted() right after
//   GameManager::currentPlayer has been set and before setMyTurn / BotTurn(true). The board
//   counts turns with it (a late end of an earlier turn is then ignored), starts the rules
//   core's turn and, at that point, opens the home lock of every active seat that has no move.
//
// * Incoming board events. Read codes 50 and 51 once into their BoardEvent and hand it to
//   LudoGameController::onBoardEvent; drop other shapes of content before (OnEvent(code, text,
//   senderActor) is the same entry for a text, read through readBoardEvent). The board checks
//   that the event fits the board (seat, pawn, value, the pawn's route) and drops bad ones with
//   a log line. The match layer must first drop an event unless:
//     - its sender is the device of the seat the text names (that seat's account id is the
//       sender's room name), that seat is a human other than the local player, and
//     - that seat is the one on turn (the text's player index equals currentPlayerIndex),
//     - and the results window is not open.
//   PawnRemove (52) is never sent by this game; the match layer may drop it outright.
//
// * Seats. Set each pawn's playerIndex (setPlayerIndex), PlayerObject::pawns / dice /
//   homeLockObjects from the board's corners, GameManager::needToKillOpponentToEnterHome and
//   the first pawn's playerBot flag as the turn cycle describes; call EnableDiceShadow /
//   DisableDiceShadow on the dice; send a departed seat's pawns home with
//   GoToInitPosition(false) (which also takes them off their cells).
}  // namespace quorvana
