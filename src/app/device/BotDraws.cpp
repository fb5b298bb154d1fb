/*
 * Fills both lists for a room's computer players from a single generator started with the seed,
 * replacing whatever the lists held.
 */
#include "app/device/BotDraws.h"

#include <algorithm>

#include "platform/core/Random.h"

namespace quorvana {

void generateBotMoves(std::uint64_t seed, float playerTime, std::vector<int>& dice, std::vector<float>& delays) {
  Random random(seed);
  const float low = std::max(playerTime / 10.0f, 1.5f);
  const float high = playerTime * 0.125f;
  dice.clear();
  delays.clear();
  // The dice are drawn before the delays from the same generator, so changing the order or the
  // count changes what a seed gives.
  for (int i = 0; i < 100; ++i) dice.push_back(random.between(1, 6));
  for (int i = 0; i < 100; ++i) delays.push_back(random.range(low, high));
}

}  // namespace quorvana
