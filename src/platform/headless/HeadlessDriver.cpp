/*
 * Moves a set of worlds forward in lockstep. Both run loops alternate between passing the frames
 * that are idle in all worlds and running one real frame, so the worlds agree on a common idle
 * count before the clock of any of them moves.
 */
#include "platform/headless/HeadlessDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/World.h"

namespace quorvana {

HeadlessDriver::HeadlessDriver(std::vector<World*> worlds, double step) : worlds_(std::move(worlds)), step_(step) {}

void HeadlessDriver::step() {
  for (World* world : worlds_) world->frame(step_);
  ++frames_;
  ++framesRun_;
  // Multiplied from the count, not summed, so rounding does not build up.
  time_ = static_cast<double>(frames_) * step_;
}

std::int64_t HeadlessDriver::skipIdle(std::int64_t maxFrames) {
  if (!eventClock_ || maxFrames <= 0) return 0;
  std::int64_t idle = maxFrames;
  // Each world can only lower the count, and a single busy world stops the skip for all.
  for (World* world : worlds_) {
    idle = std::min(idle, world->idleFrames(step_, idle));
    if (idle == 0) return 0;
  }
  for (World* world : worlds_) world->skipFrames(idle, step_);
  frames_ += idle;
  time_ = static_cast<double>(frames_) * step_;
  return idle;
}

std::int64_t HeadlessDriver::framesUntil(double end) const {
  // The 1e-9 absorbs rounding: 6.0000000001 steps count as 6 frames, 6.5 as 7.
  const double frames = (end - time_) / step_ - 1e-9;
  if (!(frames > -9.0e18 && frames < 9.0e18))
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(std::ceil(frames)));
  // std::ceil by hand: asked before every frame that runs, and a library call otherwise.
  auto whole = static_cast<std::int64_t>(frames);  // towards zero
  if (static_cast<double>(whole) < frames) ++whole;
  return std::max<std::int64_t>(0, whole);
}

void HeadlessDriver::run(double seconds) {
  const long long frames = static_cast<long long>(std::ceil(seconds / step_ - 1e-9));
  for (long long i = 0; i < frames; ++i) {
    // Leaves one frame for step(), so the total stays exact.
    i += skipIdle(frames - i - 1);
    step();
  }
}

bool HeadlessDriver::runUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = time_ + maxSeconds;
  while (!done()) {
    if (time_ >= end - 1e-9) return false;
    skipIdle(framesUntil(end) - 1);
    step();
  }
  return true;
}

}  // namespace quorvana
