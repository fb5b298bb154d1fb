#pragma once
// Device vibration. Each request is counted in the world's record (world.single<Vibration>()),
// which tests read; a driver that can make the device vibrate sets `output`.
#include <functional>

namespace quorvana {

struct Vibration {
  int count = 0;
  std::function<void()> output;
  void vibrate() {
    ++count;
    if (output) output();
  }
};

}  // namespace quorvana
