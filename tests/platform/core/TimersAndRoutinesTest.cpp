// Delayed calls, routines and tweens on the virtual clock.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"

namespace quorvana {
namespace {

// Runs delayed calls, coroutines and tweens on a clock that moves only when a frame is run, and
// checks their order, times and cancelling. Most tests use the Clocked fixture, whose driver takes
// 60 steps for a virtual second without waiting for real time. The tests at the end cover separate
// worlds, calls posted from another thread and the random numbers.
constexpr double kStep = 1.0 / 60.0;

class Plain : public Component {};

// The member order matters: the scope, the driver and the component are all made from the world,
// so it must be built first and destroyed last.
struct Clocked : ::testing::Test {
  World world;
  WorldScope scope{world};
  HeadlessDriver driver{world, kStep};
  Plain& component = world.createObject("owner").AddComponent<Plain>();
};

TEST_F(Clocked, ADelayedCallCancelledByNameNeverRunsAndOthersDo) {
  std::vector<std::string> ran;
  component.Invoke("sendFinishTurnWithDelay", 1.0, [&] { ran.push_back("finish"); });
  component.Invoke("sendFinishTurnWithDelay", 2.0, [&] { ran.push_back("finish2"); });
  component.Invoke("other", 1.0, [&] { ran.push_back("other"); });
  EXPECT_TRUE(component.IsInvoking("sendFinishTurnWithDelay"));
  driver.run(0.5);
  // Removes both calls of that name, neither of them due yet at 0.5 s. The run that follows ends
  // at 3.5 s, past both due times.
  component.CancelInvoke("sendFinishTurnWithDelay");
  EXPECT_FALSE(component.IsInvoking("sendFinishTurnWithDelay"));
  driver.run(3.0);
  EXPECT_EQ(ran, std::vector<std::string>{"other"});
}

TEST_F(Clocked, ACallCancelledByAnEarlierCallOfTheSameFrameDoesNotRun) {
  bool late = false;
  // Both calls are due in the same frame, so the second must still be cancellable after that frame
  // has begun running its due calls.
  component.Invoke("first", 1.0, [&] { component.CancelInvoke("second"); });
  component.Invoke("second", 1.0, [&] { late = true; });
  driver.run(2.0);
  EXPECT_FALSE(late);
}

TEST_F(Clocked, StaggeredWaitsFireInOrderAtTheirVirtualTimes) {
  std::vector<std::pair<int, double>> fired;
  // Captures nothing on purpose: parameters are copied into the coroutine's frame, while captures
  // would stay in the lambda object, which may be gone when the routine resumes.
  auto slide = [](World* w, std::vector<std::pair<int, double>>* out, int i) -> Routine {
    co_await wait(0.13 * i);
    out->push_back({i, w->time()});
  };
  // Started from the longest wait to the shortest, so the order checked below can only come from
  // the waits.
  for (int i = 5; i >= 0; --i) component.StartCoroutine(slide(&world, &fired, i));
  driver.run(1.0);
  ASSERT_EQ(fired.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fired[static_cast<std::size_t>(i)].first, i);
    EXPECT_GE(fired[static_cast<std::size_t>(i)].second + 1e-9, 0.13 * i);
    // Each wait must end within one step of its due time. For i = 3 that is 0.39 s, and the first
    // frame at or past it is the 24th, at 0.4 s.
    EXPECT_LT(fired[static_cast<std::size_t>(i)].second, 0.13 * i + kStep + 1e-9);
  }
}

TEST_F(Clocked, UntilAndNextFrameResumeWhenDue) {
  bool flag = false;
  std::vector<std::int64_t> frames;
  auto routine = [](World* w, bool* f, std::vector<std::int64_t>* out) -> Routine {
    co_await nextFrame();
    out->push_back(w->frameCount());
    co_await until([f] { return *f; });
    out->push_back(w->frameCount());
  };
  component.StartCoroutine(routine(&world, &flag, &frames));
  driver.run(10 * kStep);
  EXPECT_EQ(frames, std::vector<std::int64_t>{1});
  // Ten frames have passed with the flag down, so the next step is frame 11, the second number
  // expected below.
  flag = true;
  driver.step();
  EXPECT_EQ(frames, (std::vector<std::int64_t>{1, 11}));
}

TEST_F(Clocked, ARoutineOfADestroyedOrDeactivatedObjectNeverResumes) {
  int resumed = 0;
  auto routine = [](int* count) -> Routine {
    co_await wait(1.0);
    ++*count;
  };
  GameObject& doomed = world.createObject("doomed");
  GameObject& hidden = world.createObject("hidden");
  auto& a = doomed.AddComponent<Plain>();
  auto& b = hidden.AddComponent<Plain>();
  a.StartCoroutine(routine(&resumed));
  b.StartCoroutine(routine(&resumed));
  component.StartCoroutine(routine(&resumed));
  driver.run(0.5);
  world.destroy(doomed);
  hidden.SetActive(false);
  // Takes the clock to 2.5 s, past the moment all three waits would have ended. Showing the object
  // afterwards must not revive its routine.
  driver.run(2.0);
  hidden.SetActive(true);
  driver.run(2.0);
  EXPECT_EQ(resumed, 1);  // only the untouched owner's routine
  // The result is a nonzero id when the routine was started and 0 when it was not.
  EXPECT_EQ(b.StartCoroutine(routine(&resumed)) != 0, true);
  hidden.SetActive(false);
  EXPECT_EQ(b.StartCoroutine(routine(&resumed)), 0u);  // an inactive object starts nothing
}

TEST_F(Clocked, ARoutineThatHidesItsOwnObjectStopsAtItsNextWait) {
  int steps = 0;
  auto routine = [](GameObject* self, int* count) -> Routine {
    ++*count;
    // The object is hidden while its routine is running rather than waiting, so the routine has to
    // end at the co_await that follows.
    self->SetActive(false);
    co_await wait(0.1);
    ++*count;
  };
  component.StartCoroutine(routine(&component.gameObject(), &steps));
  component.gameObject().SetActive(true);
  driver.run(1.0);
  EXPECT_EQ(steps, 1);
}

TEST_F(Clocked, ATweenMovesLinearlyAndCompletesOnceAtItsEnd) {
  std::vector<Vec2> values;
  int completed = 0;
  // Filled by position: start, end, seconds, the callback for each value and the one for
  // completion.
  world.tween(component.gameObject(),
              {{0, 0}, {10, 20}, 0.5, [&](Vec2 v) { values.push_back(v); }, [&] { ++completed; }});
  driver.run(1.0);
  EXPECT_EQ(completed, 1);
  ASSERT_GE(values.size(), 30u);
  EXPECT_EQ(values.back(), (Vec2{10, 20}));
  for (std::size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i].x, values[i - 1].x);
  // The fifteenth value falls at 15 / 60 = 0.25 s, half of the 0.5 s, so x is about 5.
  EXPECT_NEAR(values[14].x, 10 * 15 * kStep / 0.5, 1e-3);
}

TEST(Worlds, TwoWorldsInOneProcessKeepSeparateSingletonsAndClocks) {
  struct Registry {
    int value = 0;
  };
  World a({"a", 1});
  World b({"b", 1});
  a.single<Registry>().value = 1;
  b.single<Registry>().value = 2;
  // Only world a is driven, so b's clock must stay at 0.
  HeadlessDriver driver({&a}, 0.1);
  driver.run(1.0);
  EXPECT_NEAR(a.time(), 1.0, 1e-9);
  EXPECT_EQ(b.time(), 0.0);
  EXPECT_EQ(a.single<Registry>().value, 1);
  EXPECT_EQ(b.single<Registry>().value, 2);
  {
    WorldScope scope(b);
    EXPECT_EQ(&World::current(), &b);
  }
  EXPECT_EQ(a.random().next(), b.random().next());  // the same seed gives the same numbers
}

TEST(Worlds, PostedCallsRunAtTheNextFrameOnTheWorldsThread) {
  World world;
  int runs = 0;
  // The other thread only posts; the increment happens inside frame() on this thread, so a plain
  // int is enough.
  std::thread other([&] { world.post([&] { ++runs; }); });
  other.join();
  EXPECT_EQ(runs, 0);
  world.frame(0.1);
  EXPECT_EQ(runs, 1);
}

TEST(Randomness, BetweenCoversItsInclusiveRangeEvenly) {
  Random random(42);
  std::array<int, 6> counts{};
  for (int i = 0; i < 60000; ++i) {
    const int v = random.between(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++counts[static_cast<std::size_t>(v - 1)];
  }
  // 60000 draws over six values give 10000 each. The standard deviation is about 91, so 400 leaves
  // ample room, and the fixed seed makes the counts repeatable.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
  EXPECT_EQ(random.between(3, 3), 3);
  EXPECT_EQ(random.range(5, 5), 5);
}

}  // namespace
}  // namespace quorvana
