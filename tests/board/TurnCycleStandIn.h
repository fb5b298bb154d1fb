#pragma once
// A stand-in for the match session in board tests: records every call the board makes on the
// match and, with `autoTurns`, plays a small turn cycle (the turn passes to the next active
// seat, a computer seat's roll is started, finishes are recorded until one seat is left).
#include <string>
#include <utility>
#include <vector>

#include "board/MatchHooks.h"
#include "match/BoardEventText.h"
#include "platform/core/Component.h"

namespace quorvana {

class LudoGameController;

class TurnCycleStandIn : public Cloneable<TurnCycleStandIn>, public MatchHooks {
 public:
  // ---- what the board called
  int finishTurns = 0;
  int restarts = 0;
  int pauses = 0;
  int finishedGames = 0;
  int myTurnSounds = 0;
  std::vector<std::pair<EnumGame, std::string>> sent;
  int currentPlayerIndex = 0;

  // ---- the small turn cycle
  bool autoTurns = false;
  std::vector<bool> finished;     // per seat
  std::vector<int> finishingOrder;
  std::vector<int> finishers;     // the seat of every FinishedGame call
  std::vector<int> turnOrder;     // seats in the order their turns started
  int turnsWithoutRoll = 0;       // turns that ended before their seat rolled
  int turnsEndedMidMove = 0;      // turns that ended while a pawn slid or the dice rolled
  bool matchOver = false;

  // Starts the turn of `seat` as the turn cycle does: current seat, TurnStarted, then the
  // computer's roll or the local human's dice.
  void startTurn(int seat);
  int nextActiveAfter(int seat) const;

  void SendFinishTurn() override;
  void restartTimer() override { ++restarts; }
  void PauseTimers() override { ++pauses; }
  void FinishedGame(int playerIndex) override;
  int GetCurrentPlayerIndex() const override { return currentPlayerIndex; }
  bool isSeatActive(int playerIndex) const override;
  void RaiseBoardEvent(const BoardEvent& event) override { sent.emplace_back(codeOf(event), boardEventText(event)); }
  std::optional<BoardEvent> readBoardEvent(int code, const std::string& text, std::string& why) const override {
    return quorvana::readBoardEvent(code, text, why);
  }
  void PlayMyTurnSound() override { ++myTurnSounds; }

 private:
  LudoGameController* board() const;
  bool rolledSinceTurnStart() const;
  bool somethingMoves() const;
  std::size_t logAtTurnStart_ = 0;
};

}  // namespace quorvana
