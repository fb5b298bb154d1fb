/*
 * Fills a list of kComputerDelayCount pauses, each a separate draw from one range.
 */
#include "online/ComputerDelays.h"

#include <algorithm>

#include "platform/core/Random.h"

namespace quorvana {

std::vector<float> drawComputerDelays(Random& random, float playerTime) {
  const float low = std::max(playerTime / 10.0f, 1.5f);
  // Below a playerTime of 12 the upper bound would fall under the floor: 10 gives 1.25, so both
  // ends become 1.5.
  const float high = std::max(low, playerTime * 0.125f);
  std::vector<float> delays;
  delays.reserve(kComputerDelayCount);
  for (int i = 0; i < kComputerDelayCount; ++i) delays.push_back(random.range(low, high));
  return delays;
}

}  // namespace quorvana
