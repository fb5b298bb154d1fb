#pragma once
// The game's sounds as generated waves: each clip name gets a shape of its own (steps, the
// roll's rattle, a capture falling, home rising, the turn call, the warning tick, the win
// fanfare) and the background music is a soft melody meant to loop.
#include <vector>

namespace quorvana {

struct AudioClip;

// The clip's mono samples in [-1, 1] at `sampleRate` samples a second.
std::vector<float> renderToneWave(const AudioClip& clip, float sampleRate);

}  // namespace quorvana
