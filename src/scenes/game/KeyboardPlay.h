#pragma once
// Playing a match from the keyboard: Space rolls the player's dice; 1-4 tap that pawn of his
// when it is highlighted; the arrow keys pick one of the highlighted pawns and Enter taps it
// (the first one when none was picked); Escape opens or closes the leave dialog. Every key does
// what a tap on the same thing does, nothing more.
#include "platform/core/Component.h"
#include "platform/ui/Keys.h"

namespace quorvana {

class KeyboardPlay : public Component {
 public:
  ObjectHandle leaveDialog;
  void Start() override;
  void press(Key key);

 private:
  int picked_ = -1;  // index into the player's pawns
};

}  // namespace quorvana
