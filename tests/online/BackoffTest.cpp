// Retry delays of devices that lost the server together, on a clock of the test's own: every
// try before the server is back finds no answer at once (a refused connection, as during a
// restart), the first try after it is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/services/Backoff.h"

namespace quorvana::testing {
namespace {

struct Return {
  double at = 0.0;  // seconds after the connection was lost
  int tries = 0;
};

Return comeBack(double outage) {
  Backoff backoff;
  Return back;
  while (back.at < outage) {
    back.at += backoff.next();
    ++back.tries;
  }
  return back;
}

// Devices of one match dropped by a restart must find one another again, and the room waits
// only seconds for a second player: none may still be pausing long after the server is back.
TEST(Backoff, DevicesDroppedTogetherComeBackWithinOneOutageOfTheServerAndSpreadOut) {
  constexpr int kDevices = 200;
  constexpr double kCap = 30.0;
  constexpr double kSpread = 4.0;
  for (double outage : {1.5, 2.5, 4.0, 12.0, 120.0}) {
    SCOPED_TRACE("server away for " + std::to_string(outage) + " s");
    double firstBack = INFINITY, lastBack = 0.0;
    int mostTries = 0;
    for (int device = 0; device < kDevices; ++device) {
      const Return back = comeBack(outage);
      firstBack = std::min(firstBack, back.at);
      lastBack = std::max(lastBack, back.at);
      mostTries = std::max(mostTries, back.tries);
    }
    // Below the cap, at most the outage itself, or a few seconds after a short one.
    const double longestWait = std::min(std::max(kSpread, outage), kCap);
    EXPECT_LE(lastBack - outage, longestWait) << "a device came back long after the server";
    EXPECT_GE(lastBack - firstBack, longestWait / 2) << "the devices came back together";
    // A loop at the shortest pause (50 ms) would make 2400 tries in two minutes.
    EXPECT_LE(mostTries, 45);
  }
}

}  // namespace
}  // namespace quorvana::testing
