#pragma once
// The computer players' dice and delays, as the creator of a public room draws them.
#include <cstdint>
#include <vector>

namespace quorvana {

// The 100 computer dice values and delays a public room carries, drawn from `seed` the way the
// room's creator draws them (delays between max(playerTime / 10, 1.5) and playerTime / 8).
void generateBotMoves(std::uint64_t seed, float playerTime, std::vector<int>& dice, std::vector<float>& delays);

}  // namespace quorvana
