#pragma once
// The device's calendar clock as the store reads it: UTC ticks (100-nanosecond intervals since
// 0001-01-01, the tick format of the player record) and the same instant in local time. One per
// world; tests replace the readers to change or set back the clock.
#include <chrono>
#include <functional>

namespace quorvana {

class World;

struct WallClock {
  std::function<long long()> utcTicks;
  std::function<long long()> localTicks;

  static WallClock& of(World& world);  // the system clock unless replaced
  static constexpr long long kTicksPerSecond = 10'000'000LL;
  // UTC ticks as the system clock's time and back.
  static std::chrono::system_clock::time_point toSystemTime(long long utcTicks);
  static long long fromSystemTime(std::chrono::system_clock::time_point when);
};

long long systemUtcTicks();

}  // namespace quorvana
