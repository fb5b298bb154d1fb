#pragma once
// The interface through which the turn cycle drives the board.
#include <stdexcept>

namespace quorvana {

class IMiniGame {
 public:
  virtual ~IMiniGame() = default;
  // The local human's turn begins.
  virtual void setMyTurn() = 0;
  // The local human's turn has ended.
  virtual void setOpponentTurn() = 0;
  // Not used by the board game; its board answers with a not-implemented error.
  virtual void CheckShot() = 0;
  // A computer seat's roll is due: `first` at the start of its turn, false for a further roll.
  virtual void BotTurn(bool first) = 0;
};

}  // namespace quorvana
