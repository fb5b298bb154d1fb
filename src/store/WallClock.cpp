#include "store/WallClock.h"

#include <chrono>

#include "platform/core/World.h"
#include "state/MyPlayerData.h"

namespace quorvana {

long long systemUtcTicks() {
  // Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
  constexpr long long kTicksTo1970 = 719'162LL * 86'400LL * WallClock::kTicksPerSecond;
  const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
  return kTicksTo1970 + std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100;
}

WallClock& WallClock::of(World& world) {
  WallClock& clock = world.single<WallClock>();
  if (!clock.utcTicks) clock.utcTicks = systemUtcTicks;
  if (!clock.localTicks) clock.localTicks = currentLocalTicks;
  return clock;
}

}  // namespace quorvana
