#pragma once
// Runs one scenario of the rules simulator: one headless device per human player joined by the
// in-process room hub (one watching device when every player is a computer), the steps
// applied on the device of the player on turn, and every happening written as one JSON line.
#include <iosfwd>

#include "app/sim/SimScenario.h"

namespace quorvana::sim {

inline constexpr int kExitOk = 0;
inline constexpr int kExitMalformed = 2;
inline constexpr int kExitStepRefused = 3;
inline constexpr int kExitDivergence = 4;

// Seconds of virtual time the simulator waits for a human decision, or for the end.
inline constexpr double kPatienceSeconds = 300.0;
// The simulator's frame step.
inline constexpr double kFrameSeconds = 0.01;

// Runs `scenario`, writing its lines to `out`; returns the exit code. `patienceSeconds` bounds
// each wait for a human decision and the run after the last step. The event clock passes the
// frames in which nothing happens at once; without it every frame runs (the same output).
int runScenario(const Scenario& scenario, std::ostream& out, double patienceSeconds = kPatienceSeconds,
                bool eventClock = true);

}  // namespace quorvana::sim
