/*
 * Scales the bound by one random draw from a per-thread generator.
 */
#include "platform/services/RetryJitter.h"

#include <algorithm>
#include <random>

namespace quorvana {

double fullJitter(double bound) {
  constexpr double kShortest = 0.05;
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_real_distribution<double> draw(0.0, 1.0);
  // With a bound of 0.02 the floor drops to 0.02 as well.
  return std::max(std::min(kShortest, bound), bound * (1.0 - draw(generator)));
}

}  // namespace quorvana
