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
  template <class T>
  T& single() {
    auto& slot = singles_[classKey<T>()];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  template <class T>
  void setSingle(std::shared_ptr<T> value) {
    singles_[classKey<T>()] = std::move(value);
  }
  template <class T>
  T* singleOrNull() const {
    auto it = singles_.find(classKey<T>());
    return it == singles_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // ---- used by GameObject and Component
  GameObject* objectAt(SlotId id) const;
  Component* componentAt(SlotId id) const;

 private:
  friend class GameObject;
  friend class Component;
  friend struct WaitSeconds;
  friend struct WaitUntil;
  friend struct WaitNextFrame;

  struct Slot {
    void* ptr = nullptr;
    std::uint32_t generation = 1;
  };
  struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // index 0 is never used
    std::vector<std::uint32_t> free;
    SlotId add(void* ptr);
    void remove(SlotId id);
    void* at(SlotId id) const;
  };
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
  void runTweens();
  void deliverPosted();
  void startPending();
  void updateComponents();
  // Started, with an Update of its own, active and enabled.
  static bool isUpdating(const Component* component);

  WorldSettings settings_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  SlotTable objects_;
  SlotTable components_;
  std::vector<Component*> live_;          // awakened components with an Update, in creation order (nulls are gaps)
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
  std::unordered_map<const void*, std::shared_ptr<void>> singles_;  // by classKey<T>()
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
