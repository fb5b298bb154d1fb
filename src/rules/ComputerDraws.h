#pragma once
// The computer players' shared lists, read the way every device of a match reads them: a read
// at `counter` takes entry (counter + 1) mod N of the lists (N the number of delays), so
// devices that hold the same lists and count the same reads draw the same rolls, delays and
// arrow bonuses without sending anything. Standard library only: the board controller, the
// simulator and a referee's computer seats read them alike.
#include <vector>

namespace quorvana::rules {

// The longest computer delay the room lists and the simulator allow, in seconds.
inline constexpr float kMaxComputerDelay = 60.0f;

// What a read found; for anything but Good the value taken is the same on every device.
enum class DrawFault { Good, NoLists, BadEntry, NoEntry };

// The entry a read at `counter` takes, or -1 without delays.
int drawEntry(const std::vector<float>& delays, int counter);
// The delay (seconds, 0-60) of the computer step read at `counter` (1 s without lists).
float computerDelay(const std::vector<float>& delays, int counter, DrawFault* fault = nullptr);
// The dice value (1-6) of the computer roll read at `counter` (a value of the counter when
// the entry is missing or bad).
int computerDiceValue(const std::vector<int>& dice, const std::vector<float>& delays, int counter, DrawFault* fault = nullptr);
// An arrow bonus (1-5) from a dice value.
inline int arrowBonusOf(int diceValue) { return (diceValue - 1) % 5 + 1; }

// The lists of one match with the count of reads made, for a driver without a board.
struct ComputerDraws {
  std::vector<int> dice;
  std::vector<float> delays;
  int counter = 0;

  float delay() const { return computerDelay(delays, counter); }
  int diceValue() const { return computerDiceValue(dice, delays, counter); }
  // Draws an arrow bonus: a read of the dice list that counts.
  int arrowBonus() { return arrowBonusOf(computerDiceValue(dice, delays, counter++)); }
};

}  // namespace quorvana::rules
