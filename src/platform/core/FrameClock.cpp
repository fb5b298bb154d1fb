#include "platform/core/FrameClock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quorvana {
namespace {

// The next frames that each add exactly `amount` to `clock` (all of them stay in its binade),
// at most `most`; none where the rounding may differ from one frame to the next.
struct Run {
  double amount = 0.0;
  std::int64_t frames = 0;
};

// What one addition of `step` adds within the binade [top / 2, top): the step rounded to the
// binade's ulp, or 0 when that rounding ties (it then alternates between frames).
double binadeAmount(double top, double step) {
  const double ulp = std::ldexp(top, -53);
  const double quotient = step / ulp;  // exact: a division by a power of two
  if (quotient - std::floor(quotient) == 0.5) return 0.0;  // ties round to even: the amount alternates
  return std::round(quotient) * ulp;
}

// The binade of a clock, read from its bits; false for clocks outside the normal range.
bool binadeTop(double clock, double& top) {
  const auto bits = std::bit_cast<std::uint64_t>(clock);
  const auto biased = static_cast<std::uint64_t>(bits >> 52);  // clock > 0: no sign bit
  if (biased == 0 || biased >= 0x7fe) return false;
  top = std::bit_cast<double>((biased + 1) << 52);  // clock in [top / 2, top)
  return true;
}

Run runFrom(double clock, double step, std::int64_t most) {
  if (!(clock > 0.0) || !(step > 0.0) || !std::isfinite(clock) || !std::isfinite(step)) return {};
  double top = 0.0;
  if (!binadeTop(clock, top)) {
    int exponent = 0;
    std::frexp(clock, &exponent);  // clock in [2^(exponent-1), 2^exponent)
    top = std::ldexp(1.0, exponent);
  }
  // The amounts of the binades asked for lately, per thread (the world clock's and the tweens'
  // own): a clock stays in one binade for thousands of frames, and the rounding is the same
  // for every clock in it.
  struct Known {
    double top = 0.0;
    double step = 0.0;
    double amount = 0.0;
  };
  thread_local Known known[8];
  Known& slot = known[(std::bit_cast<std::uint64_t>(top) >> 52) & 7];
  if (slot.top != top || slot.step != step) slot = {top, step, binadeAmount(top, step)};
  const double amount = slot.amount;
  if (!(amount > 0.0)) return {};
  // Frames whose clock stays below the binade's top (a conservative estimate, then made sure).
  const double room = (top - clock) / amount;
  if (!(room >= 2.0)) return {};
  const double estimate = room < 9.0e18 ? static_cast<double>(static_cast<std::int64_t>(room)) - 1.0 : std::floor(room) - 1.0;
  auto frames = static_cast<std::int64_t>(std::min(estimate, static_cast<double>(most)));
  while (frames > 0 && clock + static_cast<double>(frames) * amount >= top) --frames;
  return {amount, frames};
}

bool reaches(double clock, double epsilon, double due) { return clock + epsilon >= due; }

}  // namespace

std::int64_t addFrames(double& clock, double step, std::int64_t limit, double due, double epsilon) {
  constexpr std::int64_t kPlainFrames = 16;  // fewer are added one by one: a run costs more
  std::int64_t added = 0;
  while (added < limit) {
    const Run run = limit - added < kPlainFrames ? Run{} : runFrom(clock, step, limit - added);
    if (run.frames < kPlainFrames) {  // a few frames the plain way (past a binade's end, say)
      for (const std::int64_t end = std::min(limit, added + kPlainFrames); added < end; ++added) {
        const double next = clock + step;
        if (reaches(next, epsilon, due)) return added;
        clock = next;
      }
      continue;
    }
    const auto after = [&](std::int64_t j) { return clock + static_cast<double>(j) * run.amount; };
    if (!reaches(after(run.frames), epsilon, due)) {
      clock = after(run.frames);
      added += run.frames;
      continue;
    }
    // The due frame lies in the run: the first j in 1..frames whose clock reaches it.
    const double guess = std::ceil((due - epsilon - clock) / run.amount);
    std::int64_t j = guess < 1.0 ? 1 : std::min(run.frames, static_cast<std::int64_t>(guess));
    while (j > 1 && reaches(after(j - 1), epsilon, due)) --j;
    while (!reaches(after(j), epsilon, due)) ++j;
    clock = after(j - 1);
    return added + j - 1;
  }
  return added;
}

const double* summedFrames(double step) {
  struct Table {
    double step = 0.0;
    std::vector<double> sums;
  };
  thread_local Table tables[4];
  thread_local unsigned next = 0;
  thread_local const Table* last = nullptr;  // mostly the one asked for before
  if (last && last->step == step) return last->sums.data();
  for (const Table& table : tables)
    if (table.step == step && !table.sums.empty()) {
      last = &table;
      return table.sums.data();
    }
  Table& table = tables[next++ % 4];
  last = &table;
  table.step = step;
  table.sums.resize(static_cast<std::size_t>(kSummedFrames));
  double clock = 0.0;
  for (double& sum : table.sums) {
    sum = clock;
    clock += step;
  }
  return table.sums.data();
}

std::int64_t summedFramesReaching(double step, double due, double epsilon) {
  struct Answer {
    double step = 0.0;
    double due = 0.0;
    double epsilon = 0.0;
    std::int64_t frame = 0;
  };
  constexpr unsigned kAnswers = 8;
  thread_local Answer answers[kAnswers];
  thread_local unsigned next = 0;
  for (const Answer& a : answers)
    if (a.frame > 0 && a.step == step && a.due == due && a.epsilon == epsilon) return a.frame;
  const double* sums = summedFrames(step);
  const double* end = std::partition_point(sums + 1, sums + kSummedFrames, [&](double sum) { return sum + epsilon < due; });
  const std::int64_t frame = end - sums;
  answers[next++ % kAnswers] = {step, due, epsilon, frame};
  return frame;
}

}  // namespace quorvana
