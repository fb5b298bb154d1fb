#include "rules/ComputerLevels.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "rules/BoardRules.h"
#include "rules/MatchMachine.h"
#include "rules/SeedStream.h"
#include "rules/StateHash.h"

namespace quorvana::rules {
namespace {

// Is the pawn of `seat` at route `position` on a ring cell that an opponent's pawn may reach
// with one roll (1-6 cells behind it on the ring, before that pawn's home column)?
bool underThreat(const BoardState& state, int seat, int position) {
  const int cell = state.cellAt(seat, position);
  if (position < 0 || position > kLastRingEntry || isSafeCell(cell)) return false;
  for (int s = 0; s < state.seatCount; ++s) {
    if (s == seat || !state.seats[static_cast<std::size_t>(s)].playing) continue;
    for (const PawnState& other : state.seats[static_cast<std::size_t>(s)].pawns) {
      if (other.position < 0 || other.position > kLastRingEntry) continue;
      const int distance = (cell - state.cellAt(s, other.position) + kRingCells) % kRingCells;
      if (distance >= 1 && distance <= 6 && other.position + distance <= kLastRingEntry) return true;
    }
  }
  return false;
}

// What a position is worth to `seat`: its pawns' progress (a pawn out of the yard counts 15
// for the six it took, one home 6 for the steps it has left no more), a third of it off for a
// pawn under threat, less the best opponent's. The weights won most often in the levels bench. In Quick only the leading pawn counts, since the first
// pawn home finishes the seat.
int progressOf(const BoardState& state, int seat) {
  int total = 0, lead = 0;
  for (const PawnState& pawn : state.seats[static_cast<std::size_t>(seat)].pawns) {
    int progress = pawn.position < 0 ? 0 : pawn.position == kHome ? 15 + kHome + 6 : 15 + pawn.position;
    if (underThreat(state, seat, pawn.position)) progress -= progress / 3;
    total += progress;
    lead = std::max(lead, progress);
  }
  return state.variant == Variant::Quick ? kPawns * lead : total;
}

int worthTo(const BoardState& state, int seat) {
  int best = -1;
  for (int s = 0; s < state.seatCount; ++s)
    if (s != seat) best = std::max(best, state.seats[static_cast<std::size_t>(s)].playing ? progressOf(state, s) : 0);
  return progressOf(state, seat) - best;
}

// Plays `match` on for `turns` ends of turn with Normal for every seat, each seat throwing its
// own stream of `dice` (so two rollouts from sibling moves throw every seat the same values
// whatever the other seats did), and answers what the position is then worth to `seat`; a
// placed seat answers its place, far from any progress.
int playOn(MatchMachine& match, int seat, std::uint64_t dice, int turns) {
  std::array<SeedStream, kSeats> streams{};
  for (int s = 0; s < kSeats; ++s) streams[static_cast<std::size_t>(s)].state = dice + static_cast<std::uint64_t>(s) * 0xd1b54a32d192ed03ull;
  for (int ended = 0; ended < turns && !match.over();) {
    const int turn = match.turn();
    SeedStream& own = streams[static_cast<std::size_t>(turn)];
    switch (match.awaiting()) {
      case Awaiting::Roll: match.roll(turn, own.die(6)); break;
      case Awaiting::BonusRoll: match.roll(turn, own.die(5)); break;
      case Awaiting::Move: match.move(turn, match.computerMove()); break;
      case Awaiting::TurnEnd:
        match.pass(turn, PassReason::TurnOver);
        ++ended;
        break;
      case Awaiting::Over: break;
    }
  }
  const BoardState& state = match.state();
  const std::vector<int> order = match.finishedOrder();
  const auto place = std::find(order.begin(), order.end(), seat) - order.begin();
  // A place: first far above any progress, last far below it.
  if (place < static_cast<std::ptrdiff_t>(order.size())) return 10000 * (state.seatCount - 1 - 2 * static_cast<int>(place));
  return worthTo(state, seat);
}

// A match machine that holds `state`'s roll as its own. The machine takes only a move of a
// roll it saw, so the roll is taken back and rolled again, which gives `state` once more.
MatchMachine machineHolding(const BoardState& state) {
  BoardState before = state;
  const bool bonus = state.bonusTurn;  // an arrow landing's bonus roll (1-5) is held
  before.awaiting = bonus ? Awaiting::BonusRoll : Awaiting::Roll;
  before.roll = 0;
  if (!bonus && state.roll == 6) before.sixesInRow -= 1;
  MatchMachine match(before);
  match.roll(state.turn, state.roll);
  return match;
}

}  // namespace

std::string_view levelName(ComputerLevel level) {
  switch (level) {
    case ComputerLevel::Easy: return "Easy";
    case ComputerLevel::Normal: return "Normal";
    case ComputerLevel::Hard: return "Hard";
  }
  return "Normal";
}

std::optional<ComputerLevel> levelNamed(std::string_view name) {
  for (ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Normal, ComputerLevel::Hard}) {
    const std::string_view known = levelName(level);
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return level;
  }
  return std::nullopt;
}

std::uint64_t levelSeed(const BoardState& state, int reads) {
  SeedStream mix{stateHash(state) ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(reads)) << 32)};
  return mix.next();
}

int rolloutMove(const BoardState& state, int seat, std::span<const int> pawns, int value, std::uint64_t seed,
                const HardSearch& search) {
  const int normal = chooseMove(state, seat, pawns, value);
  if (pawns.size() < 2 || state.awaiting != Awaiting::Move || state.turn != seat || state.roll != value) return normal;
  const int turns = state.variant == Variant::Quick ? search.quickTurns : search.turns;
  int best = normal;
  long bestPoints = 0;
  bool first = true;
  // Normal's pawn first, so that a tie keeps it; then the others in pawn order.
  std::vector<int> order(pawns.begin(), pawns.end());
  std::stable_partition(order.begin(), order.end(), [normal](int k) { return k == normal; });
  const MatchMachine holding = machineHolding(state);
  for (int pawn : order) {
    long points = 0;
    for (int r = 0; r < search.rolloutsPerMove; ++r) {
      MatchMachine match = holding;
      if (!match.move(seat, pawn).ok()) break;
      // Rollout r throws the same dice after every move, so the moves differ by the move alone.
      points += playOn(match, seat, seed + static_cast<std::uint64_t>(r) * 0x632be59bd9b4e019ull, turns);
    }
    if (first || points > bestPoints) {
      best = pawn;
      bestPoints = points;
      first = false;
    }
  }
  return best;
}

int chooseLevelMove(ComputerLevel level, const BoardState& state, int seat, std::span<const int> pawns, int value,
                    std::uint64_t seed, const HardSearch& search) {
  if (pawns.empty()) return -1;
  switch (level) {
    case ComputerLevel::Easy: {
      SeedStream draw{seed};
      return pawns[static_cast<std::size_t>(draw.next() % pawns.size())];
    }
    case ComputerLevel::Normal: return chooseMove(state, seat, pawns, value);
    case ComputerLevel::Hard: return rolloutMove(state, seat, pawns, value, seed, search);
  }
  return chooseMove(state, seat, pawns, value);
}

}  // namespace quorvana::rules
