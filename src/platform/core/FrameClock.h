#pragma once
// Adding frames to a clock as stepping them would, one rounded addition per frame, but whole
// runs at once: within one binade of the clock every addition of the same step adds the same
// rounded amount, so `n` of them are one exact multiplication and addition.
#include <cstdint>

namespace quorvana {

// Adds at most `limit` frames of `step` to `clock`, stopping before the first frame whose clock
// plus `epsilon` reaches `due` (infinity: never); returns the frames added. `clock` ends where
// that many additions of `step`, one by one, would leave it, to the last bit.
std::int64_t addFrames(double& clock, double step, std::int64_t limit, double due, double epsilon);

// A clock that starts at 0 and gains `step` per frame (a tween's time): its values after
// 0, 1, ... frames, as adding them one by one gives them, for the first kSummedFrames frames.
// One table per step and thread, made on first use (the last few steps are kept).
inline constexpr std::int64_t kSummedFrames = 8192;
const double* summedFrames(double step);
// The first frame k in 1 .. kSummedFrames - 1 whose summed clock plus `epsilon` reaches `due`;
// kSummedFrames when none does. The last few answers are kept per thread (a game's tweens
// have a few lengths).
std::int64_t summedFramesReaching(double step, double due, double epsilon);

}  // namespace quorvana
