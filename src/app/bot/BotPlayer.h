#pragma once
// The bot's hands in a match: it taps its dice after a short random pause and, when several
// pawns are highlighted, taps one by a simple strategy, through the same buttons a tap uses.
namespace quorvana {
class World;
class GameGUIController;
}

namespace quorvana::bot {

class BotPlayer {
 public:
  // One look at the match on `world`'s frame: taps when a pause has run out.
  void play(World& world, GameGUIController& match);
  void reset() { diceDue_ = pawnDue_ = -1.0; }

 private:
  double diceDue_ = -1.0;  // when the waiting dice is tapped
  double pawnDue_ = -1.0;  // when a highlighted pawn is tapped
};

// The pawn to move among the highlighted ones: one that reaches home or leaves the yard
// first, else the one furthest along; -1 when none is highlighted.
int choosePawn(World& world, GameGUIController& match);

}  // namespace quorvana::bot
