// Frames added in runs leave the clock exactly where adding them one by one leaves it, and stop
// before the same frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/FrameClock.h"
#include "platform/core/Random.h"

namespace quorvana {
namespace {

std::int64_t oneByOne(double& clock, double step, std::int64_t limit, double due, double epsilon) {
  for (std::int64_t i = 1; i <= limit; ++i) {
    const double next = clock + step;
    if (next + epsilon >= due) return i - 1;
    clock = next;
  }
  return limit;
}

TEST(FrameClock, AddsFramesInRunsToTheLastBitOfAddingThemOneByOne) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const double tie = std::ldexp(3.0, -53);  // half-way between two steps of the clock's last bit at 1.0
  const std::vector<double> steps{0.01, 1.0 / 60.0, 0.13, 0.25, 1e-3, tie, 5e-324};
  const std::vector<double> clocks{0.0, 1e-12, 0.3, 0.99, 1.0, 1.7, 2.0 - 1e-9, 1023.99, 2047.5, 3000.123, 4095.999};
  Random random(11);
  int cases = 0;
  for (double step : steps)
    for (double start : clocks)
      for (std::int64_t limit : {std::int64_t{0}, std::int64_t{1}, std::int64_t{7}, std::int64_t{250}, std::int64_t{100000}})
        for (int d = 0; d < 6; ++d) {
          // Never due, due within the limit at an odd moment, exactly on a frame, or already due.
          double due = kNever;
          if (d == 1) due = start + step * static_cast<double>(random.between(1, 400)) + step * 0.37;
          if (d == 2) due = start + step * static_cast<double>(random.between(1, 90000));
          if (d == 3) due = start - 1.0;
          if (d == 4) due = start + step * 0.5;
          for (double epsilon : {0.0, 1e-9}) {
            if (d == 5 && epsilon == 0.0) continue;
            double plain = start;
            double runs = start;
            const std::int64_t expected = oneByOne(plain, step, limit, due, epsilon);
            EXPECT_EQ(addFrames(runs, step, limit, due, epsilon), expected) << start << " + " << step << " due " << due;
            EXPECT_EQ(runs, plain) << start << " + " << step << " x" << limit;
            ++cases;
          }
        }
  EXPECT_GT(cases, 2000);
}

TEST(FrameClock, SummedFramesAreTheClockOfAddingEachFrameFromZero) {
  const double tie = std::ldexp(3.0, -53);
  for (double step : {0.01, 1.0 / 60.0, 0.13, tie}) {
    const double* sums = summedFrames(step);
    double clock = 0.0;
    for (std::int64_t k = 0; k < kSummedFrames; ++k) {
      ASSERT_EQ(sums[k], clock) << step << " after " << k << " frames";
      clock += step;
    }
  }
  // Asked again after others, a step's table holds the same values.
  EXPECT_EQ(summedFrames(0.01)[777], summedFrames(0.01)[776] + 0.01);
}

}  // namespace
}  // namespace quorvana
