#pragma once
// A scenario of the rules simulator, read from one JSON object (the format is described in
// docs/sim.md). Reading checks every field; a malformed scenario gives one message naming
// the field.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "state/Enums.h"

namespace quorvana::sim {

struct Step {
  enum class Kind { Roll, Move, Wait, Leave };
  Kind kind = Kind::Wait;
  int value = 0;         // roll: 1-6; move: pawn 0-3; leave: player index
  double seconds = 0.0;  // wait
};

struct Joint {
  int player = 0;
  int pawnA = 0;
  int pawnB = 0;
};

struct Scenario {
  MyGameMode variant = MyGameMode::Classic;
  std::vector<bool> bots;  // per player, in turn order
  int first = 0;
  std::vector<std::vector<int>> pawns;  // empty, or four route positions per player
  std::vector<Joint> joints;
  std::vector<bool> canEnterHome;  // empty, or one per player
  std::vector<int> botDiceValues;
  std::vector<float> botDelays;
  std::vector<int> arrowValues;
  std::uint64_t seed = 1;
  int stake = 100;
  int coins = 5000;
  bool privateRoom = false;
  std::vector<Step> steps;
};

struct ParseResult {
  std::optional<Scenario> scenario;
  std::string error;  // "field: what is wrong" when the scenario is malformed
};

ParseResult parseScenario(const std::string& text);

}  // namespace quorvana::sim
