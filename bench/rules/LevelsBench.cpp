// The computer levels measured against each other: seeded two-player matches on the rules
// core, each pairing in every variant, the first seat alternating, win rates with Wilson 95 %
// intervals and Hard's time per choice (median, max). Also each level against a four-line
// greedy rule (a pawn home, else a capture, else out of the yard, else the pawn furthest on).
//   levels_bench [--matches N] [--threads T] [--seed S] [--pairing K] [--variant NAME] (one row)
//                [--rollouts R --turns T --quick-turns Q (Hard's search)]
// Each match runs on one thread, so a Hard choice is timed on one core.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rules/BoardRules.h"
#include "rules/ComputerLevels.h"
#include "rules/MatchMachine.h"
#include "rules/SeedStream.h"

using namespace quorvana::rules;

namespace {

// A player of the bench: one of the levels or the greedy rule.
enum class Player { Easy, Normal, Hard, Greedy };

const char* playerName(Player p) {
  switch (p) {
    case Player::Easy: return "Easy";
    case Player::Normal: return "Normal";
    case Player::Hard: return "Hard";
    case Player::Greedy: return "Greedy";
  }
  return "?";
}

// The greedy rule: home, capture, out of the yard, furthest on; ties keep the earlier pawn.
int greedyMove(const BoardState& state, int seat, const std::vector<int>& pawns, int value) {
  int best = pawns.front(), bestRank = -1, bestPosition = -2;
  for (int k : pawns) {
    const PawnState& me = state.pawn({seat, k});
    const int destination = me.position < 0 ? 0 : me.position + (me.partner >= 0 ? value / 2 : value);
    const int there = state.cellAt(seat, destination);
    bool captures = false;
    if (there >= 0 && !isSafeCell(there))
      for (PawnId p : state.cell(there)) captures = captures || p.seat != seat;
    const int rank = destination == kHome ? 3 : captures ? 2 : me.position < 0 ? 1 : 0;
    if (rank > bestRank || (rank == bestRank && me.position > bestPosition)) {
      best = k;
      bestRank = rank;
      bestPosition = me.position;
    }
  }
  return best;
}

struct Outcome {
  int winner = -1;                 // the seat placed first (-1: no end within the bound)
  std::vector<double> hardMillis;  // each Hard choice among two or more pawns
};

Outcome playMatch(Variant variant, const Player (&players)[2], int first, std::uint64_t seed, const HardSearch& search) {
  MatchSetup setup;
  setup.variant = variant;
  setup.seats = 2;
  setup.computer = {true, true, false, false};
  setup.first = first;
  MatchMachine match(setup);
  SeedStream dice{seed};
  Outcome out;
  int reads = 0;
  for (int step = 0; step < 20000 && !match.over(); ++step) {
    const int turn = match.turn();
    switch (match.awaiting()) {
      case Awaiting::Roll: match.roll(turn, dice.die(6)); break;
      case Awaiting::BonusRoll: match.roll(turn, dice.die(5)); break;
      case Awaiting::TurnEnd: match.pass(turn, PassReason::TurnOver); break;
      case Awaiting::Over: break;
      case Awaiting::Move: {
        const std::vector<int> pawns = match.legalMoves();
        const BoardState& state = match.state();
        int pawn = match.computerMove();
        const Player who = players[turn];
        if (pawns.size() > 1 && match.computerMove() >= 0) {
          const auto started = std::chrono::steady_clock::now();
          switch (who) {
            case Player::Easy: pawn = chooseLevelMove(ComputerLevel::Easy, state, turn, pawns, state.roll, levelSeed(state, reads)); break;
            case Player::Normal: break;
            case Player::Hard: pawn = chooseLevelMove(ComputerLevel::Hard, state, turn, pawns, state.roll, levelSeed(state, reads), search); break;
            case Player::Greedy: pawn = greedyMove(state, turn, pawns, state.roll); break;
          }
          if (who == Player::Hard)
            out.hardMillis.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
          ++reads;
        }
        match.move(turn, pawn);
        break;
      }
    }
  }
  if (match.over()) out.winner = match.finishedOrder().front();
  return out;
}

struct Tally {
  int wins = 0, games = 0, unfinished = 0;
  std::vector<double> hardMillis;
};

// Wilson score interval at 95 %.
void wilson(int wins, int games, double& low, double& high) {
  const double z = 1.96, n = games, p = games ? wins / n : 0;
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  low = centre - half;
  high = centre + half;
}

}  // namespace

int main(int argc, char** argv) {
  int matches = 400, threads = 4, onlyPairing = -1;
  std::string_view onlyVariant;
  HardSearch search;
  std::uint64_t seed = 2027;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--matches") matches = std::max(2, std::atoi(argv[i + 1]));
    else if (flag == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--rollouts") search.rolloutsPerMove = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--turns") search.turns = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--quick-turns") search.quickTurns = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--variant") onlyVariant = argv[i + 1];
    else if (flag == "--pairing") onlyPairing = std::atoi(argv[i + 1]);
    else if (flag == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const std::pair<Player, Player> pairings[] = {{Player::Hard, Player::Normal},  {Player::Normal, Player::Easy},
                                                {Player::Hard, Player::Easy},    {Player::Normal, Player::Greedy},
                                                {Player::Hard, Player::Greedy}};
  const std::pair<Variant, const char*> variants[] = {
      {Variant::Classic, "Classic"}, {Variant::Master, "Master"}, {Variant::Quick, "Quick"}, {Variant::Arrow, "Arrow"}};
  std::printf("%d two-player matches per row, first seat alternating, seed %llu; Hard: %d rollouts per move, %d turns (Quick %d)\n\n",
              matches, static_cast<unsigned long long>(seed), search.rolloutsPerMove, search.turns, search.quickTurns);
  std::printf("| variant | pairing | wins | win rate | 95 %% interval | unfinished |\n|---|---|---|---|---|---|\n");
  std::vector<double> allHard;
  for (const auto& [variant, variantName] : variants) {
    if (!onlyVariant.empty() && onlyVariant != variantName) continue;
    for (int pairing = 0; pairing < static_cast<int>(std::size(pairings)); ++pairing) {
      if (onlyPairing >= 0 && pairing != onlyPairing) continue;
      const auto [a, b] = pairings[pairing];
      Tally tally;
      std::mutex lock;
      std::atomic<int> nextMatch{0};
      std::vector<std::thread> pool;
      for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
          for (int m; (m = nextMatch++) < matches;) {
            // Match m and m ^ 1 throw the same dice with the players' seats swapped.
            const int first = m % 2;
            const Player players[2] = {first == 0 ? a : b, first == 0 ? b : a};
            const Outcome out = playMatch(variant, players, 0, seed * 1000003 + static_cast<std::uint64_t>(m / 2), search);
            std::lock_guard<std::mutex> hold(lock);
            ++tally.games;
            if (out.winner < 0) ++tally.unfinished;
            else if (out.winner == first) ++tally.wins;
            tally.hardMillis.insert(tally.hardMillis.end(), out.hardMillis.begin(), out.hardMillis.end());
          }
        });
      for (std::thread& t : pool) t.join();
      double low, high;
      wilson(tally.wins, tally.games, low, high);
      std::printf("| %s | %s vs %s | %d / %d | %.1f %% | %.1f–%.1f %% | %d |\n", variantName, playerName(a), playerName(b),
                  tally.wins, tally.games, 100.0 * tally.wins / tally.games, 100 * low, 100 * high, tally.unfinished);
      std::fflush(stdout);
      allHard.insert(allHard.end(), tally.hardMillis.begin(), tally.hardMillis.end());
    }
  }
  if (!allHard.empty()) {
    std::sort(allHard.begin(), allHard.end());
    std::printf("\nHard, ms per choice among two or more pawns (%zu choices): median %.2f, 99th percentile %.2f, max %.2f\n",
                allHard.size(), allHard[allHard.size() / 2], allHard[allHard.size() * 99 / 100], allHard.back());
  }
  return 0;
}
