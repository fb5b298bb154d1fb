#pragma once
// The marks of a seat whose player is not there, on its avatar frame: "Reconnecting… 42 s"
// counting down while the server holds a dropped player's seat, and "AUTO" while the server
// plays a turn whose ring ran out. The computer's own mark (CPU) is the frame's.
#include <optional>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class SeatAwayMark : public Cloneable<SeatAwayMark> {
 public:
  ObjectHandle countdownMark;  // the countdown's box, shown while the seat is held
  Ref<Text> countdown;         // its "Reconnecting… 42 s"
  ObjectHandle autoBadge;   // "AUTO"

  // The seat is held for its player until `seconds` from now.
  void showReconnecting(double seconds);
  void showAuto(bool shown);
  // Neither mark (the player is back, the computer took the seat, or it left).
  void hide();
  bool reconnecting() const { return until_.has_value(); }

  void Update() override;
  // The countdown's text changes once a second.
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;

 private:
  std::optional<double> until_;  // world time the hold ends
  long long shown_ = -1;         // the seconds on the mark
};

}  // namespace quorvana
