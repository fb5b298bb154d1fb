#pragma once
// The wallet reports of one match, each sent at most once and in an order the wallet can book:
// the stake at match setup; the end of the match with the prize the game's server booked for
// the player, naming the match as the server reported it to the wallet and the prize's claim
// code the server sent only to him; a leave only while no
// end was reported, so a finished player who leaves does not lose the prize the end report paid.
// The match controller keeps one of these for its match.
#include <string>

#include "platform/core/Handle.h"

namespace quorvana {

class Component;
class World;

class MatchReports {
 public:
  // Reports the stake of a match of `gamemode` (2, 4 or 5) once; later calls do nothing.
  void stakeTaken(World& world, Ref<Component> owner, int gamemode, int stake);
  // Reports the end of the match `match` (the books' reference) once, with `prize` and its
  // claim `code`; nothing after a leave, since a device that left has no end of its own.
  void matchEnded(World& world, Ref<Component> owner, int stake, int gamemode, int prize, const std::string& match,
                  const std::string& code);
  // Reports leaving, unless the end was reported already (or the leave was).
  void left(World& world, Ref<Component> owner, int gamemode);

 private:
  bool staked_ = false;
  bool ended_ = false;
  bool left_ = false;
};

}  // namespace quorvana
