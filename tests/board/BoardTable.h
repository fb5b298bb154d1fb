#pragma once
// A board on a headless world with seats, for rule tests: the standard board, a match
// stand-in on "GameGui", seats at the corners, and helpers to set up positions.
#include <cstdint>
#include <memory>
#include <vector>

#include "board/GameDiceController.h"
#include "board/LudoGameController.h"
#include "board/LudoPathObjectController.h"
#include "board/LudoPawnController.h"
#include "board/TurnCycleStandIn.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"
#include "platform/ui/Button.h"  // the tests read the taps and pictures the board cues
#include "platform/ui/Image.h"
#include "scenes/board/StandardBoard.h"
#include "state/GameManager.h"

namespace quorvana {

struct TableOptions {
  MyGameMode mode = MyGameMode::Classic;
  // One entry per seat: true for a computer seat. Seat 0 is the local player when human.
  std::vector<bool> bots{false, true, true, true};
  std::uint64_t seed = 1;
  double step = HeadlessDriver::kDefaultStep;
  std::vector<int> botDice;      // empty: 100 values drawn from the seed
  std::vector<float> botDelays;  // empty: 100 delays of 0.3-1.0 s drawn from the seed
};

class BoardTable {
 public:
  explicit BoardTable(TableOptions options = {});
  BoardTable(const BoardTable&) = delete;
  BoardTable& operator=(const BoardTable&) = delete;

  GameManager& gm() { return GameManager::Instance(world); }
  LudoGameController& ludo();
  TurnCycleStandIn& match() { return *match_; }
  PlayerObject& seat(int s) { return *gm().playerObjects[static_cast<std::size_t>(s)]; }
  LudoPawnController& pawn(int s, int i);
  GameDiceController& dice(int s);
  int corner(int s) const { return corners_[static_cast<std::size_t>(s)]; }
  // Seat s's route entry for ring cell `ring` (meaningful for entries 0-50).
  int routeEntry(int s, int ring) const { return ((ring - 13 * corner(s)) % 52 + 52) % 52; }
  // The cell at route entry `position` of seat `s`.
  LudoPathObjectController& cell(int s, int position);

  // Puts a pawn at a route position (-1: the yard), listed on its cell, laid out alone.
  void place(int s, int i, int position);
  // Makes pawns `lead` and `follow` of seat `s` a joint on `position`; `lead` leads.
  void joint(int s, int lead, int follow, int position);
  // The seat on turn, as the turn cycle sets it (without starting a roll).
  void setTurn(int s);
  void run(double seconds) { driver.run(seconds); }
  std::size_t logCount(const char* line) { return world.log().count(line); }

  World world;
  WorldScope scope;
  HeadlessDriver driver;
  StandardBoard board;

 private:
  TurnCycleStandIn* match_ = nullptr;
  std::vector<int> corners_;
};

}  // namespace quorvana
