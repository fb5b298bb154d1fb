#pragma once
// World: one device. It owns the scene tree and the objects kept across scene loads, the
// virtual clock, delayed calls, routines and tweens, the random source, the log, and the
// per-world singletons (the game's state registry among them). Several worlds can live in one
// process; World::current() is the one whose frame (or WorldScope) is running.
//
// One frame, in order (frame()):
//   1. deliver callbacks posted from other threads (network replies, notifications)
//   2. Start of components created since the last frame
//   3. Update of every active, enabled component
//   4. delayed calls that are due
//   5. routines whose wait is over
//   6. tweens
//   7. destroy queue
//   8. a requested scene load
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Mailbox.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"
#include "platform/core/ScratchPool.h"
#include "platform/core/Tween.h"

namespace quorvana {

struct WorldSettings {
  std::string name = "device";  // shown in echoed log lines
  std::uint64_t seed = 1;
  std::string profileDir;       // this device's preferences and credentials; empty: none
};

class World {
 public:
  explicit World(WorldSettings settings = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world running now; asserts when none is.
  static World& current();
  static World* currentOrNull();

  const WorldSettings& settings() const { return settings_; }

  // ---- objects
  // A new active object: under `parent`, or a root of the current scene.
  GameObject& createObject(std::string name, GameObject* parent = nullptr);
  // A deep copy of `original` (its children and components) under `parent`.
  GameObject& instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Destroys the object and its children at the end of the frame.
  void destroy(GameObject& object);
  // Marks a root object (a non-root object is first moved to the root) to survive scene loads.
  void dontDestroyOnLoad(GameObject& object);
  // The first active object with that name, scene roots first, depth first.
  GameObject* find(std::string_view name) const;
  // The first object with that name, active or not.
  GameObject* findEvenInactive(std::string_view name) const;
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  template <class T>
  T* findComponent() const {
    for (const auto& root : roots_)
      if (auto* t = root->GetComponentInChildren<T>()) return t;
    return nullptr;
  }

  // ---- scenes
  using SceneBuilder = std::function<void(World&)>;
  // Every world registers its own builders (again: the builder is replaced); no builder is
  // shared between the worlds of a process.
  void addScene(std::string name, SceneBuilder builder);
  // True when this world has a builder of that name.
  bool canLoadScene(std::string_view name) const;
  // Replaces the scene at the end of this frame.
  void loadScene(std::string name);
  // Replaces the scene now (for drivers and tests, outside a frame).
  void loadSceneNow(const std::string& name);
  const std::string& sceneName() const { return sceneName_; }
  // While a builder runs, Awake and OnEnable wait until the whole scene exists.
  class BuildScope {
   public:
    explicit BuildScope(World& world);
    ~BuildScope();
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;

   private:
    World& world_;
  };

  // ---- time
  void frame(double deltaSeconds);
  double time() const { return time_; }
  double deltaTime() const { return delta_; }
  std::int64_t frameCount() const { return frameCount_; }
  // The event clock. How many of the coming frames of `step` seconds would do nothing (no
  // posted call, no component to start, no Update with work, no delayed call, routine resume
  // or tween end due), at most `limit`.
  std::int64_t idleFrames(double step, std::int64_t limit) const;
  // Passes `frames` such frames at once, with the same results as running them: the clock, the
  // frame count, tween times and idle Updates advance by the same steps.
  void skipFrames(std::int64_t frames, double step);

  // ---- tweens
  TweenId tween(const GameObject& owner, TweenSpec spec);
  void cancelTween(TweenId id);

  // ---- the rest
  Random& random() { return random_; }
  Log& log() { return log_; }
  // Thread-safe: `call` runs at the start of the next frame, on the world's thread.
  void post(std::function<void()> call);
  // The same for threads that may outlive the world: they keep this weak handle.
  std::weak_ptr<Mailbox> mailbox() const { return mailbox_; }

  // A per-world singleton of type T, made on first use (the state registry, static fields of
  // components such as a first-instance handle, service clients).
  // They sit at a fixed index per type (the game asks for some of them many times a frame).
  template <class T>
  T& single() {
    auto& slot = singleSlot(singleIndex<T>());
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  void setSingle(std::shared_ptr<T> value) {
    singleSlot(singleIndex<T>()) = std::move(value);
  }
  template <class T>
  T* singleOrNull() const {
    const std::size_t index = singleIndex<T>();
    return index < singles_.size() ? static_cast<T*>(singles_[index].get()) : nullptr;
  }

  // ---- used by GameObject and Component
  GameObject* objectAt(SlotId id) const { return static_cast<GameObject*>(objects_.at(id)); }
  Component* componentAt(SlotId id) const { return static_cast<Component*>(components_.at(id)); }
  const SlotTable& objectSlots() const { return objects_; }
  const SlotTable& componentSlots() const { return components_; }

 private:
  friend class GameObject;
  friend class Component;
  friend struct WaitSeconds;
  friend struct WaitUntil;
  friend struct WaitNextFrame;

  struct Timer {
    double due;
    std::uint64_t seq;
    Component* owner;
    SlotId ownerSlot;
    std::string name;
    std::function<void()> call;
    bool cancelled = false;
  };
  struct RoutineEntry {
    std::uint64_t id;
    Routine::Handle handle;
    SlotId ownerSlot;
    GameObject* ownerObject;
    bool stopped = false;
  };
  struct TweenEntry {
    TweenId id;
    ObjectHandle owner;
    TweenSpec spec;
    std::int64_t startFrame;  // a tween first moves in the frame after it starts
    double elapsed = 0.0;
    bool cancelled = false;
    // While every frame it moved by was one of `tickStep` seconds, `elapsed` is entry `ticks`
    // of that step's summed frames (its end is then found in the table, not added up);
    // -1 once frames of different lengths came.
    std::int64_t ticks = 0;
    double tickStep = 0.0;
    mutable double endStep = 0.0;     // the step endTick was found for (0: not yet)
    mutable std::int64_t endTick = 0;  // the first summed frame of endStep that ends the tween
    // Counts one more frame of `step` into ticks.
    void tick(double step, std::int64_t frames);
    // Frames of `step` before the one that ends the tween, at most `limit`.
    std::int64_t framesBeforeEnd(double step, std::int64_t limit) const;
  };

  // Life cycle plumbing.
  void registerObject(GameObject& object);
  void registerComponent(Component& component);
  void wake(GameObject& object);                 // Awake/OnEnable of a subtree that is active
  void activationChanged(GameObject& object, bool nowActive);
  void enableComponent(Component& component);
  void queueStart(Component& component);  // Start at the next frame, once
  void disableComponent(Component& component);
  void destroyNow(GameObject& object);
  void releaseSubtree(GameObject& object);
  void flushDestroyQueue();
  void runPendingLoad();
  std::unique_ptr<GameObject> copyTree(const GameObject& original, GameObject* parent);

  // Timers and routines.
  void addTimer(Component& owner, std::string name, double seconds, std::function<void()> call);
  void cancelTimers(const Component& owner, std::string_view name, bool all);
  bool hasTimer(const Component& owner, std::string_view name) const;
  void runTimers();
  std::uint64_t startRoutine(Component& owner, Routine routine);
  void stopRoutine(std::uint64_t id);
  void stopRoutinesOf(const Component* owner, const GameObject* object);
  void runRoutines();
  bool resumeRoutine(RoutineEntry& entry);  // false when the routine finished
  RoutineEntry* findRoutine(std::uint64_t id);  // nullptr when it is not listed
  void runTweens();
  void deliverPosted();
  void startPending();
  void updateComponents();
  // Started, with an Update of its own, active and enabled.
  static bool isUpdating(const Component* component);
  // Something that can make a component of live_ updating changed (its object's activation,
  // its enable, its start, a new or removed entry of live_).
  void treeChanged() { ++treeVersion_; }
  // Brings updating_ up to date with the tree; returns the tree version it holds.
  std::uint64_t refreshUpdating() const;

  WorldSettings settings_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  SlotTable objects_;
  SlotTable components_;
  std::vector<Component*> live_;          // awakened components with an Update, in creation order (nulls are gaps)
  // The entries of live_ that were updating when the tree last changed, in live_'s order, with
  // their index in it. A change that can make a component updating moves treeVersion_ on; one
  // that stops it need not (the passes ask isUpdating of each entry again).
  struct UpdatingEntry {
    Component* component;
    std::size_t index;
  };
  mutable std::vector<UpdatingEntry> updating_;
  // The clock `frames` frames of `step` after `from`, as idleFrames last added it up.
  struct ClockAhead {
    double from = -1.0;
    double step = 0.0;
    std::int64_t frames = -1;
    double to = 0.0;
  };
  mutable ClockAhead clockAhead_;
  mutable std::uint64_t updatingVersion_ = 0;
  std::uint64_t treeVersion_ = 1;
  std::vector<Component*> toStart_;
  std::vector<ObjectHandle> destroyQueue_;
  std::vector<Timer> timers_;
  std::uint64_t timerSeq_ = 0;
  std::vector<RoutineEntry> routines_;
  std::uint64_t routineSeq_ = 0;
  RoutineEntry* runningRoutine_ = nullptr;
  std::vector<TweenEntry> tweens_;
  TweenId tweenSeq_ = 0;
  int buildDepth_ = 0;
  std::vector<GameObject*> builtDuringScope_;
  std::map<std::string, SceneBuilder, std::less<>> scenes_;  // this world's own builders
  std::string sceneName_;
  std::string pendingScene_;
  double time_ = 0.0;
  double delta_ = 0.0;
  std::int64_t frameCount_ = 0;
  Random random_;
  Log log_;
  std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();
  // Per-world singletons by singleIndex<T>(): one index per type, the same in every world.
  static std::size_t nextSingleIndex();
  template <class T>
  static std::size_t singleIndex() {
    static const std::size_t index = nextSingleIndex();
    return index;
  }
  std::shared_ptr<void>& singleSlot(std::size_t index) {
    if (index >= singles_.size()) singles_.resize(index + 1);
    return singles_[index];
  }
  std::vector<std::shared_ptr<void>> singles_;
  // Buffers of the tree walks and the frame's passes, reused from frame to frame.
  ScratchPool<Ref<Component>> componentScratch_;
  ScratchPool<GameObject*> objectScratch_;
  ScratchPool<Component*> startScratch_;
  ScratchPool<std::uint64_t> routineScratch_;
};

// Makes `world` the current one for the scope (tests, drivers, callbacks).
class WorldScope {
 public:
  explicit WorldScope(World& world);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

}  // namespace quorvana
