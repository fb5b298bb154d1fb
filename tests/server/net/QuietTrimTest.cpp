// When a loop gives memory back after its connections left: only once the closes have stopped
// and the loop has stayed quiet a while, again a little later for what was let go late, and
// again whenever a trim could not be done yet.

#include <gtest/gtest.h>

#include "server/net/QuietTrim.h"

namespace quorvana::testing {
namespace {

using quorvana::server::net::QuietTrim;
using namespace std::chrono_literals;

TEST(QuietTrim, TrimsOnceTheClosesStopAndTheLoopIsQuiet) {
  struct Sweep {
    int ms;
    std::uint64_t closes;
    bool quiet;
    int dueSinceMs;  // -1: no trim due
    bool done;       // the trim was done (false: another loop trimmed a moment ago)
  };
  const Sweep sweeps[] = {
      {0, 0, true, -1, false},        // nothing closed yet
      {100, 10, true, -1, false},     // connections leaving
      {300, 20, true, -1, false},     // still leaving
      {700, 20, true, -1, false},     // 400 ms quiet after the last close: not yet
      {750, 20, false, -1, false},    // busy: the quiet time starts over
      {1200, 20, true, -1, false},    // 450 ms quiet
      {1300, 20, true, 1250, false},  // due, but the trim had to wait
      {1400, 20, true, 1250, true},   // still due, done
      {1500, 20, true, -1, false},
      {6300, 20, true, -1, false},
      {6400, 20, true, 6400, true},   // the follow-up, once
      {20000, 20, true, -1, false},
      {21000, 21, true, -1, false},   // one more leaves
      {21600, 21, true, 21500, true},
  };
  QuietTrim trim(500ms, 5000ms);
  const auto start = QuietTrim::Clock::time_point{} + 1h;
  for (const auto& sweep : sweeps) {
    SCOPED_TRACE(sweep.ms);
    const auto now = start + std::chrono::milliseconds(sweep.ms);
    const auto due = trim.due(sweep.closes, sweep.quiet, now);
    if (sweep.dueSinceMs < 0) {
      EXPECT_FALSE(due.has_value());
      continue;
    }
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(*due, start + std::chrono::milliseconds(sweep.dueSinceMs));
    if (sweep.done) trim.trimmed(now);
  }
}

}  // namespace
}  // namespace quorvana::testing
