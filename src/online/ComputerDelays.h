#pragma once
// The thinking pauses a device gives the computer seats of an online match. The server rolls
// their dice and every device makes their choice from the same position, so the pauses only
// pace this device's play (on the room's master they pace the rolls it asks for): each device
// draws its own.
#include <vector>

namespace quorvana {

class Random;

inline constexpr int kComputerDelayCount = 100;

// Delays uniform from max(playerTime / 10, 1.5) to playerTime * 0.125 seconds.
std::vector<float> drawComputerDelays(Random& random, float playerTime);

}  // namespace quorvana
