// Whole throws on the physics table: fair faces, dice read one by one, dice thrown again when
// they cannot be read, and one throw per seed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "diceroll/DiceThrower.h"

namespace quorvana::diceroll {
namespace {

constexpr int kMaxSteps = 60 * 120;  // a minute of table time: far more than any throw needs

// The chance of a chi-square statistic at least `x` with `df` degrees of freedom
// (the regularised upper incomplete gamma function, by its power series).
double chiSquareTail(double x, int df) {
  // The series adds h^n / (a(a+1)...(a+n)), each term made from the one before. Terms grow while a
  // + n is below h and then shrink, so 500 of them suffice for h well below 500. With 5 degrees of
  // freedom a is 2.5 and the first term 0.4.
  const double a = df / 2.0, h = x / 2.0;
  double term = 1.0 / a, sum = term;
  for (int n = 1; n < 500; ++n) {
    term *= h / (a + n);
    sum += term;
  }
  // The factor h^a e^-h / gamma(a) is formed from logarithms so that its parts cannot overflow on
  // their own. The product is the lower tail, hence the subtraction from 1.
  return 1.0 - std::exp(a * std::log(h) - h - std::lgamma(a)) * sum;
}

DiceThrower twoDiceThrow(std::uint64_t seed) {
  DiceThrower thrower(seed);
  thrower.addDie(9.0f);
  thrower.addDie(12.0f);
  return thrower;
}

// A die launched to lie still at `position` with `rotation`.
DieLaunch placed(V3 position, Quat rotation = {}) { return DieLaunch{Pose{position, rotation}, {}, {}}; }

// True when the die lies flat on the table top (not on another die, not tipped).
bool flatOnTable(const DieReport& die, const DiceTableSpec& table) {
  const Pose& pose = die.motion.pose;
  // Turns the normal of the face that was read into world space; it must point almost straight up,
  // and 0.99 allows about 8 degrees of tilt. The die must already have a value from 1 to 6, so
  // callers settle the throw first.
  const V3 up = rotate(pose.rotation, faceNormal(die.value));
  // The height test rules out a die lying flat on top of another, whose centre is a whole edge
  // higher.
  return std::fabs(pose.position.y - table.dieHalf) < 0.1f && up.y > 0.99f;
}

TEST(DiceThrow, TheChiSquareTestSeesNoBiasOnEitherDieOver2000Throws) {
  // Seven slots per die let the face value be the index; slot 0 stays unused.
  std::array<std::array<int, 7>, 2> counts{};
  DiceThrower thrower(20261224);
  for (int n = 0; n < 2000; ++n) {
    thrower.clear();
    // Both heights run through 6 to 15 in every ten throws but in different orders: throw 1 uses 7
    // and 13, throw 2 uses 8 and 10.
    thrower.addDie(static_cast<float>(6 + n % 10));
    thrower.addDie(static_cast<float>(6 + (n * 7) % 10));
    ASSERT_TRUE(thrower.runUntilSettled(kMaxSteps)) << "throw " << n;
    for (std::size_t d = 0; d < 2; ++d) ++counts[d][static_cast<std::size_t>(thrower.dice()[d].value)];
  }
  for (std::size_t d = 0; d < 2; ++d) {
    double chi = 0.0;
    const double expected = 2000.0 / 6.0;
    // About 333.3 of each face are expected. A face seen 360 times adds 26.7 squared / 333.3,
    // about 2.1.
    for (int face = 1; face <= 6; ++face) chi += std::pow(counts[d][static_cast<std::size_t>(face)] - expected, 2) / expected;
    // Six counts that must add up to 2000 leave 5 degrees of freedom.
    const double p = chiSquareTail(chi, 5);
    std::printf("die %zu: %d %d %d %d %d %d  chi-square %.2f  p %.3f\n", d, counts[d][1], counts[d][2], counts[d][3],
                counts[d][4], counts[d][5], counts[d][6], chi, p);
    // The limit of 0.001 is crossed at a chi-square of about 20.5. The seed is fixed, so the
    // outcome does not vary by chance from run to run.
    EXPECT_GT(p, 0.001) << "die " << d;
  }
}

TEST(DiceThrow, EveryFaceComesUpOnEachDieAndNoDieEverRestsOnAnother) {
  const DiceTableSpec table;
  std::array<std::array<bool, 7>, 3> seen{};
  // With fair dice the chance that a given face is missing from 120 throws of one die is
  // (5/6)^120, about 3 in 10 billion, so a face left unseen points to a fault and not to bad luck.
  for (std::uint64_t seed = 1; seed <= 120; ++seed) {
    DiceThrower thrower(seed);
    for (int d = 0; d < 3; ++d) thrower.addDie(static_cast<float>(6 + d * 3));
    ASSERT_TRUE(thrower.runUntilSettled(kMaxSteps)) << "seed " << seed;
    int sum = 0;
    for (std::size_t d = 0; d < 3; ++d) {
      const DieReport& die = thrower.dice()[d];
      ASSERT_GE(die.value, 1);
      ASSERT_LE(die.value, 6);
      EXPECT_TRUE(flatOnTable(die, table)) << "seed " << seed << " die " << d << " at height " << die.motion.pose.position.y;
      seen[d][static_cast<std::size_t>(die.value)] = true;
      sum += die.value;
    }
    EXPECT_EQ(thrower.sum(), sum);
  }
  for (std::size_t d = 0; d < 3; ++d)
    for (int face = 1; face <= 6; ++face) EXPECT_TRUE(seen[d][static_cast<std::size_t>(face)]) << "die " << d << " face " << face;
}

TEST(DiceThrow, OneSeedGivesTheSameFacesTheSameRestingTimeAndTheSamePath) {
  for (std::uint64_t seed : {7u, 99u, 4242u}) {
    DiceThrower first = twoDiceThrow(seed), second = twoDiceThrow(seed);
    // Both throwers are stepped in lockstep until the first settles; the second must then be
    // settled too, at the same step count.
    for (int n = 0; n < kMaxSteps && !first.settled(); ++n) {
      first.step();
      second.step();
      // Poses are compared exactly, without a tolerance, so the smallest drift between the two
      // runs fails at the step where it begins.
      ASSERT_EQ(first.dice()[0].motion.pose, second.dice()[0].motion.pose) << "step " << n;
      ASSERT_EQ(first.dice()[1].motion.pose, second.dice()[1].motion.pose) << "step " << n;
    }
    ASSERT_TRUE(first.settled());
    EXPECT_TRUE(second.settled());
    EXPECT_EQ(first.steps(), second.steps());
    EXPECT_EQ(first.rethrows(), second.rethrows());
    EXPECT_EQ(first.dice()[0].value, second.dice()[0].value);
    EXPECT_EQ(first.dice()[1].value, second.dice()[1].value);
  }
  // And the seed matters: other seeds take other paths.
  DiceThrower a = twoDiceThrow(1), b = twoDiceThrow(2);
  a.runUntilSettled(kMaxSteps);
  b.runUntilSettled(kMaxSteps);
  EXPECT_NE(a.dice()[0].motion.pose, b.dice()[0].motion.pose);
}

TEST(DiceThrow, DiceStartApartTurnedAndSpinning) {
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    DiceThrower thrower(seed);
    // All four dice get the same height, so the gap between them cannot come from different drop
    // heights.
    for (int d = 0; d < 4; ++d) thrower.addDie(8.0f);
    const auto& dice = thrower.dice();
    for (std::size_t i = 0; i < dice.size(); ++i) {
      EXPECT_GT(length(dice[i].motion.angularVelocity), 0.5f);
      // The w part is the cosine of half the turn, so 0.9999 demands a turn of at least about 1.6
      // degrees. The absolute value is needed because a quaternion and its negative are the same
      // rotation.
      EXPECT_LT(std::fabs(dice[i].motion.pose.rotation.w), 0.9999f) << "a die starts turned";
      for (std::size_t j = 0; j < i; ++j) {
        const V3 gap = dice[i].motion.pose.position - dice[j].motion.pose.position;
        EXPECT_GE(length(gap), thrower.settings().spawnSpacing) << "seed " << seed;
      }
      if (i > 0) {
        EXPECT_NE(dice[i].motion.pose.rotation, dice[0].motion.pose.rotation);
      }
    }
  }
}

TEST(DiceThrow, EachDieIsReadOnItsOwnAndTheThrowSettlesOnlyWhenAllAreRead) {
  DiceThrower thrower = twoDiceThrow(5);
  // Die 0 lies still showing 4 (face 3 down); die 1 is dropped from high up.
  thrower.physics().relaunch(0, placed({-3, 1, 0}, axisAngle({1, 0, 0}, std::numbers::pi_v<float> / 2)));
  // Relaunching replaces the random launch of a die already added; the index follows the order of
  // the addDie calls.
  thrower.physics().relaunch(1, DieLaunch{Pose{{3, 30, 0}, {}}, {}, {3, 5, 7}});
  // A third of a second of table time: enough for die 0 to be read where it lies, too short for
  // die 1 to come down from 30.
  for (int n = 0; n < 40; ++n) thrower.step();
  EXPECT_EQ(thrower.dice()[0].status, DieStatus::Read);
  EXPECT_EQ(thrower.dice()[0].value, 4);
  EXPECT_EQ(thrower.dice()[1].status, DieStatus::Rolling);
  EXPECT_FALSE(thrower.settled());
  ASSERT_TRUE(thrower.runUntilSettled(kMaxSteps));
  EXPECT_EQ(thrower.sum(), thrower.dice()[0].value + thrower.dice()[1].value);
}

TEST(DiceThrow, ADieRestingOnAnotherOffTheTableOrNeverRestingIsThrownAgain) {
  const DiceTableSpec table;
  {
    DiceThrower thrower = twoDiceThrow(11);
    thrower.physics().relaunch(0, placed({0, 1, 0}));
    thrower.physics().relaunch(1, placed({0, 3.02f, 0}));  // stacked squarely: a stable tower
    ASSERT_TRUE(thrower.runUntilSettled(kMaxSteps));
    // At least 2, because the new throw may itself end unreadable and be repeated. The lower die
    // must keep its one throw, which shows that a rethrow touches only the die that needs it.
    EXPECT_GE(thrower.dice()[1].throws, 2) << "the top die is thrown again";
    EXPECT_EQ(thrower.dice()[0].throws, 1) << "the die below is read where it lies";
    for (const DieReport& die : thrower.dice()) EXPECT_TRUE(flatOnTable(die, table));
  }
  {
    DiceThrower thrower = twoDiceThrow(12);
    thrower.physics().relaunch(1, placed({table.halfWidth + 6, 1, 0}));
    // A single step has to notice the die off the table and throw it again, so its pose is already
    // back over the table below.
    thrower.step();
    EXPECT_EQ(thrower.dice()[1].throws, 2);
    EXPECT_FALSE(offTable(thrower.dice()[1].motion.pose, table));
    ASSERT_TRUE(thrower.runUntilSettled(kMaxSteps));
  }
  {
    DiceThrowSettings impatient;
    impatient.maxRollSteps = 30;  // far less than a fall from the launch height takes
    DiceThrower thrower(13, impatient);
    thrower.addDie(12.0f);
    // One step past the limit of 30. The first launch counts as a throw, so 2 throws on the die
    // match 1 rethrow in the total.
    for (int n = 0; n < 31; ++n) thrower.step();
    EXPECT_EQ(thrower.dice()[0].throws, 2);
    EXPECT_EQ(thrower.rethrows(), 1);
  }
}

}  // namespace
}  // namespace quorvana::diceroll
