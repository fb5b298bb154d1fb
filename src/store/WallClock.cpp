/*
 * Converts between ticks counted from year 1 and the system clock's time since 1970 by shifting
 * with one constant, and supplies the world's clock with default readers.
 */
#include "store/WallClock.h"

#include <chrono>

#include "platform/core/World.h"
#include "state/MyPlayerData.h"

namespace quorvana {

namespace {
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr long long kTicksTo1970 = 719'162LL * 86'400LL * WallClock::kTicksPerSecond;
using Ticks = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;
}  // namespace

std::chrono::system_clock::time_point WallClock::toSystemTime(long long utcTicks) {
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(Ticks(utcTicks - kTicksTo1970)));
}

// One second after the 1970 epoch gives kTicksTo1970 + 10,000,000. Anything finer than a tick is
// cut off: 1,999 ns counts as 19 ticks.
long long WallClock::fromSystemTime(std::chrono::system_clock::time_point when) {
  return kTicksTo1970 + std::chrono::duration_cast<Ticks>(when.time_since_epoch()).count();
}

long long systemUtcTicks() { return WallClock::fromSystemTime(std::chrono::system_clock::now()); }

WallClock& WallClock::of(World& world) {
  WallClock& clock = world.single<WallClock>();
  // Fills empty readers only, so a replacement set earlier survives later calls.
  if (!clock.utcTicks) clock.utcTicks = systemUtcTicks;
  if (!clock.localTicks) clock.localTicks = currentLocalTicks;
  return clock;
}

}  // namespace quorvana
