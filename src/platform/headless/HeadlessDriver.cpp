#include "platform/headless/HeadlessDriver.h"

#include <cmath>

#include "platform/core/World.h"

namespace quorvana {

HeadlessDriver::HeadlessDriver(std::vector<World*> worlds, double step) : worlds_(std::move(worlds)), step_(step) {}

void HeadlessDriver::step() {
  for (World* world : worlds_) world->frame(step_);
  ++frames_;
  time_ = static_cast<double>(frames_) * step_;
}

void HeadlessDriver::run(double seconds) {
  const long long frames = static_cast<long long>(std::ceil(seconds / step_ - 1e-9));
  for (long long i = 0; i < frames; ++i) step();
}

bool HeadlessDriver::runUntil(const std::function<bool()>& done, double maxSeconds) {
  const double end = time_ + maxSeconds;
  while (!done()) {
    if (time_ >= end - 1e-9) return false;
    step();
  }
  return true;
}

}  // namespace quorvana
