#pragma once
// Playing a match from the keyboard: Space rolls the player's dice; 1-4 tap that pawn of his
// when it is highlighted; the arrow keys pick one of the highlighted pawns and Enter taps it
// (the first one when none was picked); Escape opens or closes the leave dialog. Every key does
// what a tap on the same thing does, nothing more.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Keys.h"

namespace quorvana {

class GameGUIController;
class PlayerObject;

class KeyboardPlay : public Component {
 public:
  ObjectHandle leaveDialog;
  // On each of the local player's pawns (index 0-3): its number, shown while it can be moved,
  // and the mark of the pawn the arrow keys picked.
  std::vector<ObjectHandle> numbers, picks;
  void Start() override;
  void Update() override;
  // Idle while the marks already show what Update would show.
  std::int64_t idleUpdates(double, std::int64_t limit) const override;
  void press(Key key);

 private:
  // Shows (when `apply`) each pawn's number and pick as the movable pawns ask; true when they
  // already showed so.
  bool showMarks(bool apply) const;
  const PlayerObject* mySeat() const;
  int picked_ = -1;  // index into the player's pawns
  mutable Ref<GameGUIController> match_;
};

}  // namespace quorvana
