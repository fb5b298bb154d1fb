#include "match/TurnOrder.h"

#include <utility>

#include "state/PlayerObject.h"

namespace quorvana {

bool turnOrderBefore(const std::string& a, const std::string& b) {
  // std::string's compare goes through char_traits<char>::compare, which compares as unsigned
  // char: the same on every device whatever the sign of char there.
  return a.compare(b) < 0;
}

void sortTurnOrder(std::vector<std::shared_ptr<PlayerObject>>& players) {
  const std::size_t count = players.size();
  for (std::size_t pass = 0; pass < count; ++pass) {
    for (std::size_t j = 0; j + 1 < count; ++j) {
      if (turnOrderBefore(players[j + 1]->id, players[j]->id)) std::swap(players[j], players[j + 1]);
    }
  }
}

}  // namespace quorvana
