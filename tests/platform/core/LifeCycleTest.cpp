// The component life cycle and the object tree.
#include <gtest/gtest.h>

#include "platform/core/Animator.h"
#include "platform/core/ReferenceMap.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessDriver.h"

namespace quorvana {
namespace {

// Drives worlds frame by frame and checks when component callbacks fire, how activation and
// sibling order pass through the object tree, what a copied template's handles point at, and how
// an animator state ends. Recorder components append their callback names to a Journal owned by
// the test, so an order of events is compared as a plain list of strings. The journal is held by
// raw pointer.
struct Journal {
  std::vector<std::string> calls;
};

// Writes each callback to the journal as tag.callback, such as "r.Awake". With the default
// arguments the journal is null and note() does nothing, which is how the copy test uses it.
class Recorder : public Cloneable<Recorder> {
 public:
  explicit Recorder(Journal* journal = nullptr, std::string tag = "r") : journal_(journal), tag_(std::move(tag)) {}
  int setting = 0;  // a field a builder sets
  // Starts at -1 so that an Awake that never ran differs from one that ran before the builder set
  // the field, which would leave 0.
  int settingSeenInAwake = -1;
  ObjectHandle target;
  void Awake() override {
    settingSeenInAwake = setting;
    note("Awake");
  }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"); }
  void Update() override { note("Update"); }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }
  // Runs when a template is copied: a handle to an object inside the template comes back as that
  // object's copy, and a handle to anything else comes back unchanged.
  void remapReferences(const ReferenceMap& map) override { target = map.map(target); }

 private:
  void note(const std::string& what) {
    if (journal_) journal_->calls.push_back(tag_ + "." + what);
  }
  Journal* journal_;
  std::string tag_;
};

TEST(LifeCycle, RunsInTheOrderCreationStartFrameHideAndDestroyRelyOn) {
  Journal journal;  // outlives the world, whose teardown still reports
  World world;
  WorldScope scope(world);
  GameObject& object = world.createObject("thing");
  object.AddComponent<Recorder>(&journal);
  // Outside a build scope both callbacks run before AddComponent returns; Start waits for the
  // first frame.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));

  world.frame(0.1);
  world.frame(0.1);
  object.SetActive(false);
  world.frame(0.1);  // no Update while hidden
  object.SetActive(true);
  world.destroy(object);
  EXPECT_TRUE(world.find("thing"));  // destruction waits for the end of the frame
  world.frame(0.1);
  EXPECT_FALSE(world.find("thing"));
  // The first frame gives Start and an Update, the second only an Update. Showing the object again
  // brings OnEnable but no second Awake or Start, and the doomed object still gets its last
  // frame's Update before OnDisable and OnDestroy.
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.Update",
                                                     "r.OnDisable", "r.OnEnable", "r.Update", "r.OnDisable",
                                                     "r.OnDestroy"}));
}

TEST(LifeCycle, ABuilderSetsFieldsBeforeAwakeAndInactiveObjectsWakeWhenShown) {
  Journal journal;  // outlives the world, whose teardown still reports
  World world;
  WorldScope scope(world);
  GameObject* hidden = nullptr;
  {
    // Holds the callbacks back until the closing brace, which wakes the objects active by then; by
    // that time `setting` is 7.
    World::BuildScope build(world);
    GameObject& object = world.createObject("built");
    object.AddComponent<Recorder>(&journal, "shown").setting = 7;
    hidden = &world.createObject("hidden");
    hidden->AddComponent<Recorder>(&journal, "hidden");
    hidden->SetActive(false);
    EXPECT_TRUE(journal.calls.empty());
  }
  EXPECT_EQ(journal.calls, (std::vector<std::string>{"shown.Awake", "shown.OnEnable"}));
  EXPECT_EQ(world.find("built")->GetComponent<Recorder>()->settingSeenInAwake, 7);
  EXPECT_EQ(world.find("hidden"), nullptr);  // find sees active objects only
  hidden->SetActive(true);
  EXPECT_EQ(journal.calls.back(), "hidden.OnEnable");
}

TEST(LifeCycle, ChildrenFollowTheirParentsActivationAndSiblingOrder) {
  World world;
  WorldScope scope(world);
  GameObject& parent = world.createObject("parent");
  GameObject& a = world.createObject("a", &parent);
  GameObject& b = world.createObject("b", &parent);
  world.createObject("c", &b);
  EXPECT_EQ(parent.findChild("b/c")->name(), "c");
  // The children go from a, b to b, a, so a ends at index 1, counted from 0.
  a.SetAsLastSibling();
  EXPECT_EQ(parent.child(1), &a);
  EXPECT_EQ(a.siblingIndex(), 1u);
  // Only the parent's own flag changes. Child a keeps its flag but is inactive in the hierarchy,
  // and so is c, two levels down.
  parent.SetActive(false);
  EXPECT_FALSE(a.activeInHierarchy());
  EXPECT_TRUE(a.activeSelf());
  EXPECT_EQ(world.find("c"), nullptr);
  EXPECT_NE(world.findEvenInactive("c"), nullptr);
}

TEST(LifeCycle, ACopyOfATemplateIsDeepAndItsInnerReferencesPointIntoTheCopy) {
  World world;
  WorldScope scope(world);
  GameObject& original = world.createObject("template");
  GameObject& inner = world.createObject("inner", &original);
  GameObject& outside = world.createObject("outside");
  auto& recorder = original.AddComponent<Recorder>();
  // One handle points inside the template and the other outside it, so the copy shows both cases
  // of remapping.
  recorder.target = inner.handle();
  auto& other = inner.AddComponent<Recorder>();
  other.target = outside.handle();
  original.anchoredPosition = {3, 4};

  GameObject& copy = world.instantiate(original);
  ASSERT_NE(&copy, &original);
  EXPECT_EQ(copy.anchoredPosition, (Vec2{3, 4}));
  GameObject* copiedInner = copy.findChild("inner");
  ASSERT_NE(copiedInner, nullptr);
  EXPECT_EQ(copy.GetComponent<Recorder>()->target.get(), copiedInner);
  EXPECT_EQ(copiedInner->GetComponent<Recorder>()->target.get(), &outside);
}

TEST(LifeCycle, AnAnimatorStateEndsWithItsEventAfterItsLength) {
  World world;
  WorldScope scope(world);
  HeadlessDriver driver(world, 0.05);
  auto& animator = world.createObject("dice").AddComponent<Animator>();
  int ends = 0;
  double endedAt = -1;
  animator.addState("RollDiceAnimation", 0.5, [&] {
    ++ends;
    endedAt = world.time();
  });
  animator.Play("RollDiceAnimation");
  driver.run(1.0);
  // The run lasts twice the state's length, so a count of 1 also shows that the event does not
  // repeat.
  EXPECT_EQ(ends, 1);
  // The tolerance is one 0.05 s step and a little for rounding, so 0.499 to 0.601 passes.
  EXPECT_NEAR(endedAt, 0.55, 0.051);  // first frame at or past 0.5 s after the one it started in
  animator.Play("missing");
  EXPECT_TRUE(world.log().has("Animator state not found: missing on dice"));
}

}  // namespace
}  // namespace quorvana
