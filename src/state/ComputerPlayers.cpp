/*
 * Picks a computer seat's name from a fixed table and builds the mark shown beside it, with or
 * without the level.
 */
#include "state/ComputerPlayers.h"

#include <array>

namespace quorvana {
namespace {

constexpr std::array<const char*, 16> kNames{"Bolt",  "Pixel", "Gizmo",  "Sprocket", "Widget", "Rivet",  "Dynamo", "Cog",
                                             "Servo", "Relay", "Diode",  "Piston",   "Gear",   "Tinker", "Ratchet", "Spark"};

}  // namespace

std::string computerName(int draw) {
  const int n = static_cast<int>(kNames.size());
  // The second modulo lifts a negative remainder: draw -3 gives -3, then 13, so the index stays
  // within 0 to 15.
  return kNames[static_cast<std::size_t>(((draw % n) + n) % n)];
}

std::string computerMark(rules::ComputerLevel level, bool levelChosen) {
  if (!levelChosen) return kComputerMark;
  return std::string(kComputerMark) + " · " + std::string(rules::levelName(level));
}

}  // namespace quorvana
