#pragma once
// The "Replay" scene builder: the board with every pawn, the players, the dice of the step
// shown, the dice check, the scrub bar with the match's clock, and the buttons (step back,
// play/pause, step forward, speed, back). The record to show is handed over by openReplay.
#include <string>

#include "replay/MatchReplay.h"

namespace quorvana {

class World;

inline constexpr const char* kReplaySceneName = "Replay";

// Gives `world` its builder of "Replay".
void registerReplayScene(World& world);

// Loads the replay of `record` (at the end of this frame); its BACK loads `backScene`, or is
// hidden when that is empty (a viewer opened from the command line).
void openReplay(World& world, replay::MatchReplay record, std::string backScene);

}  // namespace quorvana
