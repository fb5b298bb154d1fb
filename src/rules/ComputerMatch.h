#pragma once
// Whole matches of computer players on the rules core alone: the state machine driven the way
// the board controller drives computer seats, with the same reads of the shared lists (a read
// for every roll scheduled, for every chosen move's delay and for every arrow bonus) and the
// same choice of pawn, so its finishing order is the game's for the same lists. No clock: a
// computer turn's steps follow each other, so only their order counts, but for one race. After
// an arrow landing the turn ends at its time whatever the bonus move does; a bonus move chosen
// among several waits a computer delay after the bonus roll's animation, and it is dropped
// when its wait ends in the frame of that end or later (the end's routine runs first).
#include <cstdint>
#include <vector>

#include "rules/ComputerDraws.h"
#include "rules/MatchMachine.h"

namespace quorvana::rules {

struct ComputerMatchResult {
  bool ended = false;           // false: still running after the bound on turns
  std::vector<int> order;       // the places, first place first
  std::int64_t turns = 0;       // turns played (ends of turn and finishes)
  std::int64_t rolls = 0;       // rolls, bonus rolls included
  std::uint64_t hash = 0;       // the final state's hash
};

// The game's timings that decide the race of a bonus move and the end of its turn.
struct ComputerTimings {
  double frameSeconds = 0.01;  // the frame step (the simulator's)
  double rollSeconds = 0.5;    // the dice roll's animation
};

// Turns a computer match may take before it counts as one that never ends.
inline constexpr std::int64_t kComputerMatchTurnBound = 100000;

// Plays `setup` (every seat a computer, whatever setup.computer says) with `draws` from the
// counter it holds.
ComputerMatchResult playComputerMatch(const MatchSetup& setup, ComputerDraws draws, const ComputerTimings& timings = {},
                                      std::int64_t turnBound = kComputerMatchTurnBound);

}  // namespace quorvana::rules
