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

}  // namespace quorvana
