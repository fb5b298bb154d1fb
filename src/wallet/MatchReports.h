#pragma once
// The wallet reports of one match, each sent at most once and in an order the wallet can book:
// the stake when match setup takes it from the coins; the end of the match with the prize this
// device credited its player (at the end of the match, or when a finished player first opens
// his results from the match screen, whichever comes first); a leave only while no end was
// reported, so a finished player who leaves does not lose the prize the end report paid.
// The match controller keeps one of these for its match.
#include "platform/core/Handle.h"

namespace quorvana {

class Component;
class World;

class MatchReports {
 public:
  // Reports the stake of a match of `gamemode` (2, 4 or 5) once; later calls do nothing.
  void stakeTaken(World& world, Ref<Component> owner, int gamemode, int stake);
  // Reports the end of the match once, with `prize` (0 for a place without one); nothing after
  // a leave, since a device that left has no end of its own.
  void matchEnded(World& world, Ref<Component> owner, int stake, int gamemode, int prize);
  // Reports leaving, unless the end was reported already (or the leave was).
  void left(World& world, Ref<Component> owner, int gamemode);

 private:
  bool staked_ = false;
  bool ended_ = false;
  bool left_ = false;
};

}  // namespace quorvana
