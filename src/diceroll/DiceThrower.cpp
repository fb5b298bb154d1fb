/*
 * Launches dice at random, steps their physics and turns each resting die into a value or a new
 * launch. step copies the body motions into the reports and then judges each one; runUntilSettled
 * repeats this up to a limit. The reports, the two step counters per die and the bodies in the
 * physics share one index, so they must be added and cleared together.
 */
#include "diceroll/DiceThrower.h"

#include <cmath>
#include <numbers>

namespace quorvana::diceroll {
namespace {

// A rotation drawn evenly over all rotations (three uniform numbers, Shoemake's method).
Quat uniformRotation(Random& random) {
  const float u1 = static_cast<float>(random.unit());
  const float u2 = static_cast<float>(random.unit()) * 2.0f * std::numbers::pi_v<float>;
  const float u3 = static_cast<float>(random.unit()) * 2.0f * std::numbers::pi_v<float>;
  // The squares of a and b are 1 - u1 and u1, which add up to 1, so the quaternion has unit length
  // without normalising.
  const float a = std::sqrt(1.0f - u1), b = std::sqrt(u1);
  return {a * std::sin(u2), a * std::cos(u2), b * std::sin(u3), b * std::cos(u3)};
}

// Height is left out, so a die high above a spot still blocks it.
float horizontalDistance(V3 a, V3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

// physics_ is built from settings_, so settings_ must stay declared before it in the class.
DiceThrower::DiceThrower(std::uint64_t seed, DiceThrowSettings settings)
    : settings_(settings), random_(seed), physics_(settings_.table) {}

int DiceThrower::addDie(float height) {
  // The new die is not in dice_ yet, so -1 excludes none of the existing ones.
  const DieLaunch launch = launchFrom(height, -1);
  const int index = physics_.addDie(launch);
  dice_.push_back(DieReport{DieMotion{launch.pose, launch.velocity, launch.angularVelocity}, DieStatus::Rolling, 0, 1});
  restingFor_.push_back(0);
  rollingFor_.push_back(0);
  return index;
}

// The random source is not reseeded: the next throw continues its sequence and differs from a
// fresh thrower with the same seed.
void DiceThrower::clear() {
  physics_.clearDice();
  dice_.clear();
  restingFor_.clear();
  rollingFor_.clear();
  steps_ = 0;
  rethrows_ = 0;
}

// A launch `height` above the table, at a spot whose distance to every other die (but `skip`)
// is at least the spacing, so bodies never start inside each other.
DieLaunch DiceThrower::launchFrom(float height, int skip) {
  const DiceTableSpec& t = settings_.table;
  // Centres stay a full edge away from the border: with the default measures x lies in [-6, 6] and
  // z in [-8.5, 8.5].
  const float marginX = t.halfWidth - 2.0f * t.dieHalf, marginZ = t.halfDepth - 2.0f * t.dieHalf;
  V3 spot{};
  for (int attempt = 0;; ++attempt) {
    spot = {random_.range(-marginX, marginX), height, random_.range(-marginZ, marginZ)};
    bool apart = true;
    for (std::size_t i = 0; i < dice_.size(); ++i)
      if (static_cast<int>(i) != skip && horizontalDistance(dice_[i].motion.pose.position, spot) < settings_.spawnSpacing) apart = false;
    if (apart) break;
    // The search gives up after 41 spots so that it must end. With 9 dice and a spacing of 4, a
    // height of 6 then becomes 6 + 4 * 10 = 46.
    if (attempt >= 40) {
      // A crowded table: start above everything instead.
      spot.y = height + settings_.spawnSpacing * static_cast<float>(dice_.size() + 1);
      break;
    }
  }
  const float s = settings_.maxSpin;
  // A push towards the middle of the table with some sideways scatter.
  const V3 push{-spot.x * random_.range(0.2f, 0.6f) + random_.range(-2.0f, 2.0f), 0.0f,
                -spot.z * random_.range(0.2f, 0.6f) + random_.range(-2.0f, 2.0f)};
  return DieLaunch{Pose{spot, uniformRotation(random_)}, push, V3{random_.range(-s, s), random_.range(-s, s), random_.range(-s, s)}};
}

void DiceThrower::throwAgain(int index) {
  const auto i = static_cast<std::size_t>(index);
  // The die's own index is skipped, since the place it is leaving must not block its new spot.
  const DieLaunch launch = launchFrom(static_cast<float>(random_.between(6, 10)), index);
  physics_.relaunch(index, launch);
  // The launch count carries over from the old report, while status and value start afresh.
  dice_[i] = DieReport{DieMotion{launch.pose, launch.velocity, launch.angularVelocity}, DieStatus::Rolling, 0, dice_[i].throws + 1};
  restingFor_[i] = 0;
  rollingFor_[i] = 0;
  ++rethrows_;
}

void DiceThrower::step() {
  physics_.step();
  ++steps_;
  // All motions are refreshed before any judging, because a new launch measures its distance to
  // the other dice and needs their positions from this same step.
  for (int i = 0; i < static_cast<int>(dice_.size()); ++i) dice_[static_cast<std::size_t>(i)].motion = physics_.motion(i);
  for (int i = 0; i < static_cast<int>(dice_.size()); ++i) judge(i);
}

void DiceThrower::judge(int index) {
  const auto i = static_cast<std::size_t>(index);
  DieReport& die = dice_[i];
  const DiceTableSpec& table = settings_.table;
  if (offTable(die.motion.pose, table)) {
    throwAgain(index);
    return;
  }
  const bool still = length(die.motion.velocity) < settings_.restSpeed && length(die.motion.angularVelocity) < settings_.restSpin;
  if (!still) {
    // Rest must be unbroken: one moving step starts the count again.
    restingFor_[i] = 0;
    die.status = DieStatus::Rolling;
    die.value = 0;
    // Short rests do not reset this counter, so it adds up all moving steps since the launch. With
    // a limit of 1440, the 1441st throws the die again.
    if (++rollingFor_[i] > settings_.maxRollSteps) throwAgain(index);
    return;
  }
  // With restSteps at 24, the 24th still step in a row is the first to reach the reading. A die
  // already read keeps its value without another zone test.
  if (++restingFor_[i] < settings_.restSteps || die.status == DieStatus::Read) return;
  const std::vector<int> faces = facesInZone(die.motion.pose, table);
  // Anything but exactly one face down: on an edge, on another die, tipped against the rim.
  if (faces.size() != 1) {
    throwAgain(index);
    return;
  }
  die.status = DieStatus::Read;
  // The face found is the one underneath, so face 2 in the zone gives 5.
  die.value = valueForSide(sideName(faces.front()));
}

bool DiceThrower::runUntilSettled(int maxSteps) {
  // The check comes before each step, so a settled throw makes no further steps.
  for (int n = 0; n < maxSteps && !settled(); ++n) step();
  return settled();
}

bool DiceThrower::settled() const {
  // An empty table does not count as settled; runUntilSettled would use up its whole step limit on
  // it.
  if (dice_.empty()) return false;
  for (const DieReport& die : dice_)
    if (die.status != DieStatus::Read) return false;
  return true;
}

int DiceThrower::sum() const {
  int total = 0;
  for (const DieReport& die : dice_) total += die.value;
  return total;
}

}  // namespace quorvana::diceroll
