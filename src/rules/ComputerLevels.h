#pragma once
// The computer players' levels as pure functions of a position: which pawn a computer of a
// level moves among the legal moves of the held roll. Every choice depends only on the state
// and a seed, so devices that hold the same match and derive the same seed (levelSeed) move
// the same pawn without telling each other. Standard library only.
//   Easy    a legal move drawn from the seed
//   Normal  the score of moveScore (chooseMove), the public rooms' computer
//   Hard    rollouts: from the position after each legal move the match is played on for a few
//           turns with Normal for every seat, each seat throwing the same dice after every
//           candidate, and the move whose positions are worth most on average moves (a place
//           counts far above progress). A fixed number of rollouts, not a time budget, so the
//           choice is the same on a slow device as on a fast one.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "rules/BoardState.h"

namespace quorvana::rules {

enum class ComputerLevel : std::uint8_t { Easy, Normal, Hard };

// "Easy", "Normal", "Hard".
std::string_view levelName(ComputerLevel level);
// The level named `name` (as levelName writes it, in any letter case), or nothing.
std::optional<ComputerLevel> levelNamed(std::string_view name);

// How much Hard searches. The defaults keep a move under 50 ms on one core (bench/rules).
struct HardSearch {
  int rolloutsPerMove = 256;  // rollouts after each legal move, on the same dice
  int turns = 3;              // ends of turn a rollout plays before the position is weighed
  int quickTurns = 30;        // the same in Quick, where a lead pawn's race is decided late
};

// The seed of a computer choice: the position's hash mixed with the count of computer reads
// made so far, the same on every device of a match.
std::uint64_t levelSeed(const BoardState& state, int reads);

// The pawn a computer of `level` moves among `pawns` (the movable pawns of `seat`, the seat on
// turn, by the held roll `value`), -1 when `pawns` is empty. `state` is the position with the
// roll held (awaiting its move). Hard reads `search`; Easy and Hard draw from `seed`.
int chooseLevelMove(ComputerLevel level, const BoardState& state, int seat, std::span<const int> pawns, int value,
                    std::uint64_t seed, const HardSearch& search = {});
inline int chooseLevelMove(ComputerLevel level, const BoardState& state, int seat, const std::vector<int>& pawns,
                           int value, std::uint64_t seed, const HardSearch& search = {}) {
  return chooseLevelMove(level, state, seat, std::span<const int>(pawns), value, seed, search);
}

// Hard's choice alone (chooseLevelMove with ComputerLevel::Hard).
int rolloutMove(const BoardState& state, int seat, std::span<const int> pawns, int value, std::uint64_t seed,
                const HardSearch& search = {});

}  // namespace quorvana::rules
