#pragma once
// The "Replay" scene builder: the board with every pawn, the players, the dice of the step
// shown, the dice check, the scrub bar with the match's clock, and the buttons (step back,
// play/pause, step forward, speed, back). The record to show is handed over by openReplay.
#include <string>

#include "replay/ReplayViewer.h"

namespace quorvana {

class World;

// Gives `world` its builder of "Replay" (kReplaySceneName), which shows the record openReplay
// (replay/ReplayViewer.h) handed over.
void registerReplayScene(World& world);

}  // namespace quorvana
