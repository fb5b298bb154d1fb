#pragma once
// What a computer player is called and how it is marked, so nobody takes one for a person:
// a name from a list no guest is given (guests are "Guest" and digits) and a "CPU" mark on its
// seat, avatar and result row.
#include <string>

#include "rules/ComputerLevels.h"

namespace quorvana {

inline constexpr const char* kComputerMark = "CPU";

// A computer player's name: entry `draw` (any value) of the list, wrapped around.
std::string computerName(int draw);
// The mark of a computer seat: "CPU", or "CPU · Hard" where the player chose the level.
std::string computerMark(rules::ComputerLevel level, bool levelChosen);

}  // namespace quorvana
