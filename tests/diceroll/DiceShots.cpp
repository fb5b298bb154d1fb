// Writes pictures of one seeded throw: `diceroll_shots DIR [seed] [steps]` makes
// DIR/diceroll-rolling.png (the dice after `steps` physics steps, in mid-roll) and
// DIR/diceroll-rest.png (every die read). Exit 0 when both are written.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "diceroll/DiceThrower.h"
#include "diceroll/PngFile.h"
#include "diceroll/TablePainter.h"

using namespace quorvana::diceroll;

namespace {

// Poses come out in the order the dice were added.
std::vector<Pose> poses(const DiceThrower& thrower) {
  std::vector<Pose> out;
  for (const DieReport& die : thrower.dice()) out.push_back(die.motion.pose);
  return out;
}

bool save(TablePainter& painter, const DiceThrower& thrower, const std::string& path) {
  const TablePicture picture = painter.paint(poses(thrower));
  // writePng reports failure as a non-empty text and success as an empty one; the text goes to
  // standard error and the result becomes a bool for main's exit code.
  const std::string error = writePng(path, picture.width, picture.height, picture.pixels);
  if (!error.empty()) std::fprintf(stderr, "diceroll_shots: %s\n", error.c_str());
  return error.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: diceroll_shots DIR [seed] [steps]\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Text that is not a number parses as 0, here and for the steps. With 0 steps the first picture
  // shows the dice as launched.
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 3;
  const int rollingSteps = argc > 3 ? std::atoi(argv[3]) : 80;
  DiceThrower thrower(seed);
  // Two dice are needed: the last printf reads dice 0 and 1 by index.
  thrower.addDie(9.0f);
  thrower.addDie(12.0f);
  TablePainter painter(thrower.settings().table, 540, 720, 3);
  for (int n = 0; n < rollingSteps; ++n) thrower.step();
  if (!save(painter, thrower, dir + "/diceroll-rolling.png")) return 1;
  // The same thrower goes on from the mid-roll picture, so both files show one throw. If it does
  // not settle in 7200 steps the program exits with 1 and the rolling picture stays on disk.
  if (!thrower.runUntilSettled(60 * 120)) return 1;
  if (!save(painter, thrower, dir + "/diceroll-rest.png")) return 1;
  std::printf("seed %llu: %d + %d = %d after %.2f s\n", seed, thrower.dice()[0].value, thrower.dice()[1].value, thrower.sum(),
              thrower.steps() * DicePhysics::kStep);
  return 0;
}
