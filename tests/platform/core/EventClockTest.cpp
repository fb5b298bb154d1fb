// The event clock: the frames in which nothing is due are passed at once, with the results of
// stepping them; Update runs only on components that have one.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Animator.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"

namespace quorvana {
namespace {

class Quiet : public Cloneable<Quiet> {};

// Derives from Component directly, so its class cannot say that it has no Update.
class PlainQuiet : public Component {};

class Ticking : public Cloneable<Ticking> {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

struct Trace {
  std::vector<std::pair<std::string, double>> events;
};

class Busy : public Cloneable<Busy> {
 public:
  Trace* trace = nullptr;
  void Start() override {
    Invoke("late", 1.0, [this] { note("timer"); });
    StartCoroutine(waits());
    TweenSpec spec;
    spec.from = {0.0f, 0.0f};
    spec.to = {10.0f, 0.0f};
    spec.seconds = 0.3;
    spec.onComplete = [this] { note("tween"); };
    world().tween(gameObject(), spec);
    if (auto* animator = gameObject().GetComponent<Animator>()) animator->Play("Roll");
  }
  Routine waits() {
    co_await wait(0.5);
    note("routine");
    co_await wait(0.25);
    note("routine again");
  }
  void note(const char* what) { trace->events.emplace_back(what, world().time()); }
};

// The same things, run either way; returns what happened and when, and the frame count.
std::pair<Trace, std::int64_t> play(bool eventClock) {
  World world;
  Trace trace;
  GameObject& object = world.createObject("busy");
  auto& animator = object.AddComponent<Animator>();
  animator.addState("Roll", 0.42, [&trace, &world] { trace.events.emplace_back("animation", world.time()); });
  object.AddComponent<Busy>().trace = &trace;
  HeadlessDriver driver(world, 0.01);
  driver.setEventClock(eventClock);
  driver.run(2.0);
  trace.events.emplace_back("end", world.time());
  return {trace, world.frameCount()};
}

TEST(EventClock, PassesIdleFramesWithTheResultsOfSteppingThem) {
  const auto [jumped, jumpedFrames] = play(true);
  const auto [stepped, steppedFrames] = play(false);
  ASSERT_EQ(jumped.events.size(), 6u);
  EXPECT_EQ(jumped.events, stepped.events);  // the same moments, to the last bit
  EXPECT_EQ(jumpedFrames, steppedFrames);
}

TEST(EventClock, CountsIdleFramesUpToTheNextDueThingAndRunsUpdateOnlyWhereThereIsOne) {
  World world;
  GameObject& object = world.createObject("o");
  auto& quiet = object.AddComponent<Quiet>();
  auto& ticking = object.AddComponent<Ticking>();
  EXPECT_FALSE(quiet.hasUpdate());
  EXPECT_TRUE(ticking.hasUpdate());
  HeadlessDriver driver(world, 0.01);
  driver.setEventClock(true);
  driver.step();
  EXPECT_EQ(world.idleFrames(0.01, 1000), 0);  // an Update of its own needs every frame
  ticking.setEnabled(false);
  EXPECT_EQ(world.idleFrames(0.01, 1000), 1000);
  quiet.Invoke("x", 0.5, [] {});
  EXPECT_EQ(world.idleFrames(0.01, 1000), 49);  // due in the 50th frame
  world.post([] {});
  EXPECT_EQ(world.idleFrames(0.01, 1000), 0);  // a posted call runs in the next frame
}

TEST(EventClock, AComponentWithoutAnUpdateOfItsOwnNeverHoldsTheClock) {
  // Such a component in every match scene used to make every headless frame run.
  World world;
  world.createObject("o").AddComponent<PlainQuiet>();
  HeadlessDriver driver(world, 0.01);
  driver.setEventClock(true);
  driver.step();  // it starts, and its first Update shows it has none of its own
  driver.step();
  EXPECT_EQ(world.idleFrames(0.01, 1000), 1000);
}

}  // namespace
}  // namespace quorvana
