// The event clock: the frames in which nothing is due are passed at once, with the results of
// stepping them; Update runs only on components that have one.
#include <gtest/gtest.h>

#include <algorithm>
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

// Tweens of the given lengths, started together; when each ended, and the frame count.
std::pair<std::vector<double>, std::int64_t> tweensEnding(const std::vector<double>& lengths, bool eventClock, double step) {
  World world;
  std::vector<double> ends;
  GameObject& object = world.createObject("moving");
  for (double seconds : lengths) {
    TweenSpec spec;
    spec.to = {1.0f, 0.0f};
    spec.seconds = seconds;
    spec.onUpdate = [&object](Vec2 value) { object.anchoredPosition = value; };
    spec.onComplete = [&ends, &world] { ends.push_back(world.time()); };
    world.tween(object, spec);
  }
  HeadlessDriver driver(world, step);
  driver.setEventClock(eventClock);
  driver.run(lengths.empty() ? 1.0 : *std::max_element(lengths.begin(), lengths.end()) + 1.0);
  return {ends, world.frameCount()};
}

TEST(EventClock, TweensEndInTheFramesSteppingEndsThem) {
  // Short ones end in the summed frames, one longer than the table the long way; a step that
  // is not a tenth of a second as well.
  for (double step : {0.01, 1.0 / 60.0}) {
    const std::vector<double> lengths{0.13, 0.25, 0.5, 0.13 * 7, 100.0};
    const auto [jumped, jumpedFrames] = tweensEnding(lengths, true, step);
    const auto [stepped, steppedFrames] = tweensEnding(lengths, false, step);
    ASSERT_EQ(jumped.size(), lengths.size());
    EXPECT_EQ(jumped, stepped) << step;
    EXPECT_EQ(jumpedFrames, steppedFrames);
  }
}

TEST(EventClock, ATweenWhoseFramesChangeLengthStillEndsWhereItsTimeAddsUp) {
  World world;
  GameObject& object = world.createObject("moving");
  double endedAt = -1.0;
  TweenSpec spec;
  spec.seconds = 0.3;
  spec.onComplete = [&] { endedAt = world.time(); };
  world.tween(object, spec);
  double elapsed = 0.0;
  for (double delta : {0.01, 0.02, 0.01, 0.05}) {  // a window's uneven frames
    world.frame(delta);
    elapsed += delta;
  }
  // The rest in steps of 0.01: the search for idle frames must count from the uneven sum.
  std::int64_t expected = 0;
  for (double t = elapsed; t + 0.01 + 1e-9 < 0.3; t += 0.01) ++expected;
  EXPECT_EQ(world.idleFrames(0.01, 1000), expected);
  world.skipFrames(expected, 0.01);
  EXPECT_LT(endedAt, 0.0);
  world.frame(0.01);
  EXPECT_GT(endedAt, 0.0);
}

// Shows another object in its Update (at frame `at`); counts its own Updates.
class Shower : public Cloneable<Shower> {
 public:
  ObjectHandle target;
  std::int64_t at = 0;
  void Update() override {
    if (world().frameCount() == at)
      if (GameObject* object = target.get()) object->SetActive(true);
  }
};

class FrameRecorder : public Cloneable<FrameRecorder> {
 public:
  std::vector<std::int64_t> frames;
  void Update() override { frames.push_back(world().frameCount()); }
};

TEST(EventClock, AComponentShownByAnEarlierUpdateUpdatesInThatFrameAndOneShownByALaterOneDoesNot) {
  // Updates run in creation order; a component is asked when its turn comes, so one shown by
  // an Update before its own turn runs at once, one shown after its turn waits a frame.
  World world;
  GameObject& early = world.createObject("early");
  auto& earlyRecorder = early.AddComponent<FrameRecorder>();
  GameObject& shower = world.createObject("shower");
  auto& show = shower.AddComponent<Shower>();
  GameObject& late = world.createObject("late");
  auto& lateRecorder = late.AddComponent<FrameRecorder>();
  world.frame(0.01);  // every one starts and updates once
  early.SetActive(false);
  late.SetActive(false);
  world.frame(0.01);
  show.target = &late;
  show.at = 3;
  world.frame(0.01);
  EXPECT_EQ(lateRecorder.frames, (std::vector<std::int64_t>{1, 3}));
  show.target = &early;
  show.at = 4;
  world.frame(0.01);
  world.frame(0.01);
  EXPECT_EQ(earlyRecorder.frames, (std::vector<std::int64_t>{1, 5}));
  EXPECT_EQ(lateRecorder.frames, (std::vector<std::int64_t>{1, 3, 4, 5}));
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
