/*
 * Turns a read counter into a computer player's delay or dice value, with fixed fallbacks for
 * missing or bad entries.
 */
#include "rules/ComputerDraws.h"

#include <cmath>

namespace quorvana::rules {

int drawEntry(const std::vector<float>& delays, int counter) {
  const auto n = static_cast<long long>(delays.size());
  if (n == 0) return -1;
  // Widening keeps counter + 1 from overflowing, and the second mod lifts negatives: with 5
  // delays, counter 4 takes entry 0 and -3 entry 3.
  return static_cast<int>(((static_cast<long long>(counter) + 1) % n + n) % n);
}

float computerDelay(const std::vector<float>& delays, int counter, DrawFault* fault) {
  const int at = drawEntry(delays, counter);
  if (fault) *fault = DrawFault::Good;
  if (at < 0) {
    if (fault) *fault = DrawFault::NoLists;
    return 1.0f;
  }
  const float value = delays[static_cast<std::size_t>(at)];
  if (std::isfinite(value) && value >= 0.0f && value <= kMaxComputerDelay) return value;
  if (fault) *fault = DrawFault::BadEntry;
  // Infinity and NaN give 0 like a negative entry; 75 gives 60.
  return std::isfinite(value) && value > kMaxComputerDelay ? kMaxComputerDelay : 0.0f;
}

int computerDiceValue(const std::vector<int>& dice, const std::vector<float>& delays, int counter, DrawFault* fault) {
  const int at = drawEntry(delays, counter);
  if (fault) *fault = DrawFault::Good;
  // The entry is counted by the delays, so a shorter dice list may lack it.
  if (at >= 0 && at < static_cast<int>(dice.size())) {
    const int value = dice[static_cast<std::size_t>(at)];
    if (value >= 1 && value <= 6) return value;
    if (fault) *fault = DrawFault::BadEntry;
  } else if (fault) {
    *fault = DrawFault::NoEntry;
  }
  // Counter 7 gives 2, and -1 gives 6.
  return ((counter % 6) + 6) % 6 + 1;
}

}  // namespace quorvana::rules
