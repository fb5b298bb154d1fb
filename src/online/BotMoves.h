#pragma once
// The computer players' shared moves of a public room (room property "bt"): 100 dice values,
// ";", 100 thinking delays in seconds. Drawn once by the room's creator, read by every device
// of the room, so all of them play the computer seats alike.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvana {

class Random;

struct BotMoves {
  std::vector<int> dice;
  std::vector<float> delays;
};

inline constexpr int kBotMovesCount = 100;

// The moves text: dice uniform from 1 to 6, delays uniform from max(playerTime / 10, 1.5) to
// playerTime * 0.125, each written with "." and up to seven significant digits.
std::string generateBotMovesText(Random& random, float playerTime);

// Reads a moves text. Another room's client wrote it, so anything else than "d,d,...;f,f,..."
// with dice 1-6, finite delays from 0 to 60 seconds and 1 to 1000 entries per side gives
// nullopt: such a room has no computer moves.
std::optional<BotMoves> parseBotMoves(std::string_view text);

// A delay as it is written into the moves text ("2.318274", "2.5", "2").
std::string formatDelay(float seconds);

}  // namespace quorvana
