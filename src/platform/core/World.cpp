/*
 * Keeps a tree of objects and their components alive and moves it through time. A frame delivers
 * posted calls, then runs Start, Update, delayed calls, routines and tweens, and last destroys
 * what was queued and loads the requested scene. Where nothing is due, idleFrames gives a number
 * of frames and skipFrames passes them in one go. Callbacks may change almost any list while it is
 * walked, so the loops take snapshots, go by index or look entries up again by id. Objects and
 * components are known by slot and generation, which lets a handle notice that its target is gone.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/core/FrameClock.h"
#include "platform/core/ReferenceMap.h"

namespace quorvana {
namespace {
// Per thread, so worlds running on different threads do not see each other.
thread_local World* g_current = nullptr;
thread_local World* g_resuming = nullptr;  // world whose routine is being resumed
// Absorbs rounding in summed time: ten steps of 0.1 add up to 0.9999999999999999, and a call due
// at 1.0 must still run on the tenth frame.
constexpr double kTimeEpsilon = 1e-9;

// Visits a parent before its children. The object must outlive fn, because its child count is read
// after the call and again after each child.
template <class Fn>
void forEachInTree(GameObject& object, Fn&& fn) {
  fn(object);
  for (std::size_t i = 0; i < object.childCount(); ++i) forEachInTree(*object.child(i), fn);
}
}  // namespace

// ---------------------------------------------------------------- slots and handles

SlotId SlotTable::add(void* ptr) {
  std::uint32_t index;
  // A freed index is used again before the table grows. Its generation was raised on removal, so
  // ids from the previous use no longer match.
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(Slot{});
  }
  slots_[index].ptr = ptr;
  return SlotId{index, slots_[index].generation};
}

// A stale or repeated id does nothing. Removing {5, 1} moves slot 5 to generation 2, so a second
// removal of {5, 1} fails the comparison and index 5 does not enter the free list twice.
void SlotTable::remove(SlotId id) {
  if (id.index == 0 || id.index >= slots_.size() || slots_[id.index].generation != id.generation) return;
  slots_[id.index].ptr = nullptr;
  // A counter that wraps to 0 goes on to 1, so a removed slot is not left at generation 0.
  if (++slots_[id.index].generation == 0) slots_[id.index].generation = 1;
  free_.push_back(id.index);
}

const SlotTable& objectSlotsOf(const World& world) { return world.objectSlots(); }
const SlotTable& componentSlotsOf(const World& world) { return world.componentSlots(); }

// Stores the slot id, not the pointer, so the object must be registered first. A null object
// leaves the members at their defaults.
ObjectHandle::ObjectHandle(const GameObject* object) {
  if (object) {
    table_ = &object->world().objectSlots();
    id_ = object->slot();
  }
}

// ---------------------------------------------------------------- world

World::World(WorldSettings settings) : settings_(std::move(settings)), random_(settings_.seed) {}

// The trees go first, while timers, routines, tweens and singles still exist for the OnDisable and
// OnDestroy callbacks. The last root is read afresh each round, since a callback may add or remove
// roots.
World::~World() {
  mailbox_->close();  // late replies from other threads are dropped from now on
  // Lets callbacks that run during teardown reach this world through World::current().
  WorldScope scope(*this);
  while (!roots_.empty()) destroyNow(*roots_.back());
  for (auto& entry : routines_)
    if (entry.handle) entry.handle.destroy();
  routines_.clear();
  timers_.clear();
  tweens_.clear();
  // Out of the table first: one that asks for another while it goes finds a fresh table.
  std::vector<std::shared_ptr<void>> dying;
  // The singles outlive the objects and then go one at a time, highest index first.
  dying.swap(singles_);
  while (!dying.empty()) dying.pop_back();
}

// One counter serves the whole process, so it is atomic for worlds on several threads. Relaxed
// order is enough because the numbers only have to differ.
std::size_t World::nextSingleIndex() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

World& World::current() {
  assert(g_current && "no World is running: wrap the call in a WorldScope or call it from a frame");
  // With NDEBUG the assert is compiled out, and this still stops the program before a null pointer
  // is dereferenced.
  if (!g_current) std::abort();
  return *g_current;
}

World* World::currentOrNull() { return g_current; }

// Remembers the world that was current and puts it back at the end, so scopes can nest as long as
// they end in reverse order on the same thread.
WorldScope::WorldScope(World& world) : previous_(g_current) { g_current = &world; }
WorldScope::~WorldScope() { g_current = previous_; }

// Only stores the call; deliverPosted runs it at the start of a frame, on the thread that runs the
// frame.
void World::post(std::function<void()> call) {
  mailbox_->post(std::move(call));
}

// ---------------------------------------------------------------- objects

GameObject& World::createObject(std::string name, GameObject* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
  GameObject& object = *owned;
  registerObject(object);
  if (parent) {
    object.parent_ = parent;
    // A child created under a hidden parent starts out inactive in the tree.
    object.activeInTree_ = parent->activeInTree_;
    parent->children_.push_back(std::move(owned));
  } else {
    roots_.push_back(std::move(owned));
  }
  return object;
}

void World::registerObject(GameObject& object) { object.slot_ = objects_.add(&object); }

// Timers and routines remember this slot to tell their owner from a later component at the same
// address.
void World::registerComponent(Component& component) { component.slot_ = components_.add(&component); }

// Builds the copy without calling Awake or OnEnable and without attaching its root to the parent's
// list. References inside the clones are not remapped yet; instantiate does that once the whole
// copy exists. The keep and pending-destroy marks are not carried over.
std::unique_ptr<GameObject> World::copyTree(const GameObject& original, GameObject* parent) {
  auto copy = std::unique_ptr<GameObject>(new GameObject(*this, original.name_));
  registerObject(*copy);
  copy->parent_ = parent;
  copy->active_ = original.active_;
  // An active original copied under a hidden parent gets active_ true but activeInTree_ false.
  copy->activeInTree_ = original.active_ && (!parent || parent->activeInTree_);
  copy->anchoredPosition = original.anchoredPosition;
  copy->localScale = original.localScale;
  copy->rotation = original.rotation;
  copy->size = original.size;
  copy->anchor = original.anchor;
  for (const auto& component : original.components_) {
    auto cloned = component->clone();
    cloned->world_ = this;
    cloned->object_ = copy.get();
    registerComponent(*cloned);
    copy->components_.push_back(std::move(cloned));
  }
  for (const auto& child : original.children_) copy->children_.push_back(copyTree(*child, copy.get()));
  return copy;
}

// The order matters: copy, attach, remap, then wake, so that Awake already sees references that
// point into the copy.
GameObject& World::instantiate(const GameObject& original, GameObject* parent) {
  auto owned = copyTree(original, parent);
  GameObject& copy = *owned;
  if (parent)
    parent->children_.push_back(std::move(owned));
  else
    roots_.push_back(std::move(owned));

  // Walk both trees in step to map template handles onto the copy.
  ReferenceMap map;
  // copyTree keeps the order of components and children, so equal indices on both sides belong
  // together.
  std::vector<std::pair<const GameObject*, GameObject*>> stack{{&original, &copy}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    map.add(*from, *to);
    for (std::size_t i = 0; i < from->components_.size(); ++i) map.add(*from->components_[i], *to->components_[i]);
    for (std::size_t i = 0; i < from->children_.size(); ++i) stack.push_back({from->children_[i].get(), to->children_[i].get()});
  }
  // Needs the finished map, because a component may refer to an object that the walk above reached
  // after it.
  forEachInTree(copy, [&](GameObject& object) {
    for (auto& component : object.components_) component->remapReferences(map);
  });
  // Inside a build scope the waking is left to the end of the outermost scope.
  if (buildDepth_ == 0 && copy.activeInHierarchy()) wake(copy);
  return copy;
}

// Marks the whole subtree at once but frees nothing until flushDestroyQueue. A repeated call, or
// one on a child of a marked object, finds the mark and returns. The queue holds handles, so an
// entry whose object has died meanwhile is passed over.
void World::destroy(GameObject& object) {
  if (object.pendingDestroy_) return;
  forEachInTree(object, [](GameObject& o) { o.pendingDestroy_ = true; });
  destroyQueue_.push_back(object.handle());
}

void World::dontDestroyOnLoad(GameObject& object) {
  // loadSceneNow looks at the keep mark of roots only, so a child has to leave its parent first.
  if (object.parent_) object.setParent(nullptr);
  object.keep_ = true;
}

// Depth first in tree order: children are pushed in reverse, so the first child is popped first.
// The first match wins, and null means there was none.
GameObject* World::find(std::string_view name) const {
  std::vector<GameObject*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    GameObject* object = stack.back();
    stack.pop_back();
    // Skips the children too. The object's own flag is enough, since its ancestors have passed
    // this test already.
    if (!object->active_) continue;
    if (object->name_ == name) return object;
    for (auto it = object->children_.rbegin(); it != object->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

// Unlike find, this looks into inactive objects as well.
GameObject* World::findEvenInactive(std::string_view name) const {
  for (const auto& root : roots_) {
    if (root->name_ == name) return root.get();
    if (GameObject* found = root->findDescendant(name)) return found;
  }
  return nullptr;
}

// ---------------------------------------------------------------- life cycle

void World::wake(GameObject& object) {
  // Snapshot first: Awake and OnEnable may create or destroy objects.
  ScratchPool<Ref<Component>>::Lease lease(componentScratch_);
  // Refs instead of pointers, because an earlier callback may free a component further down the
  // list; its Ref then gives null.
  std::vector<Ref<Component>>& components = lease.items;
  ScratchPool<GameObject*>::Lease stackLease(objectScratch_);
  std::vector<GameObject*>& stack = stackLease.items;
  stack.push_back(&object);
  while (!stack.empty()) {
    GameObject* current = stack.back();
    stack.pop_back();
    // A hidden child is left out with everything below it and wakes when it is shown.
    if (!current->activeInHierarchy()) continue;
    for (auto& component : current->components_) components.emplace_back(component.get());
    for (auto it = current->children_.rbegin(); it != current->children_.rend(); ++it) stack.push_back(it->get());
  }
  for (auto& ref : components) {
    Component* component = ref.get();
    if (!component || !component->object_->activeInHierarchy()) continue;
    if (!component->awoken_) {
      // Set before the call, so a nested wake started from Awake does not call Awake again.
      component->awoken_ = true;
      if (component->hasUpdate()) {
        // Only components with an Update are listed, which keeps the frame loops short. The tree
        // change makes refreshUpdating rebuild its list.
        live_.push_back(component);
        component->inLive_ = true;
        treeChanged();
      }
      component->Awake();
    }
    // Awake may have destroyed, disabled or hidden the component, or a nested wake may have
    // enabled it already, so everything is asked again.
    component = ref.get();
    if (component && component->enabled_ && !component->enabledCalled_ && component->object_->activeInHierarchy()) {
      component->enabledCalled_ = true;
      // Queued before OnEnable, so a component first queued from inside that callback gets its
      // Start after this one.
      queueStart(*component);
      component->OnEnable();
    }
  }
}

void World::activationChanged(GameObject& object, bool nowActive) {
  if (buildDepth_ > 0) return;  // the build scope wakes everything at its end
  if (nowActive) {
    wake(object);
    return;
  }
  ScratchPool<Ref<Component>>::Lease lease(componentScratch_);
  std::vector<Ref<Component>>& components = lease.items;
  forEachInTree(object, [&](GameObject& o) {
    for (auto& component : o.components_) components.emplace_back(component.get());
  });
  for (auto& ref : components) {
    if (Component* component = ref.get()) {
      // Hiding an object ends its components' routines, even those of disabled components, and
      // showing it again does not bring them back. Delayed calls stay scheduled.
      stopRoutinesOf(component, nullptr);
      if (component->enabledCalled_) {
        // Cleared before the callback, so an OnDisable that hides or disables again does not run
        // twice.
        component->enabledCalled_ = false;
        component->OnDisable();
      }
    }
  }
}

void World::enableComponent(Component& component) {
  // Nothing to do yet under a hidden object or during a build: wake calls OnEnable later if the
  // component is enabled then.
  if (buildDepth_ > 0 || !component.object_->activeInHierarchy()) return;
  // A component that has not had its Awake goes through wake, which calls Awake and then OnEnable.
  // Others on the object that are already done are passed over by their flags.
  if (!component.awoken_) {
    wake(*component.object_);
    return;
  }
  if (!component.enabledCalled_) {
    component.enabledCalled_ = true;
    queueStart(component);
    component.OnEnable();
  }
}

// The two flags let a component start once in its life and stand in toStart_ once at a time,
// however often it is switched on and off before its Start.
void World::queueStart(Component& component) {
  if (component.started_ || component.queuedForStart_) return;
  component.queuedForStart_ = true;
  toStart_.push_back(&component);
}

// Runs OnDisable only as the partner of an earlier OnEnable. Routines go on here, unlike when the
// object is hidden.
void World::disableComponent(Component& component) {
  if (component.enabledCalled_) {
    component.enabledCalled_ = false;
    component.OnDisable();
  }
}

// Runs OnDisable for the whole subtree, then OnDestroy, and only then releases slots and memory,
// so a callback can still reach the other objects that are going.
void World::destroyNow(GameObject& object) {
  ObjectHandle handle = object.handle();
  ScratchPool<Ref<Component>>::Lease lease(componentScratch_);
  std::vector<Ref<Component>>& components = lease.items;
  forEachInTree(object, [&](GameObject& o) {
    // With this mark set, destroy ignores the object and startRoutine refuses new routines on it.
    o.pendingDestroy_ = true;
    for (auto& component : o.components_) components.emplace_back(component.get());
  });
  for (auto& ref : components) {
    if (Component* component = ref.get(); component && component->enabledCalled_) {
      component->enabledCalled_ = false;
      component->OnDisable();
    }
  }
  for (auto& ref : components) {
    // A component that never awoke gets no OnDestroy.
    if (Component* component = ref.get(); component && component->awoken_) component->OnDestroy();
  }
  GameObject* target = handle.get();
  if (!target) return;  // a callback destroyed it already
  releaseSubtree(*target);
  // Read after the callbacks, because one of them may have moved the object to another parent.
  auto& container = target->parent_ ? target->parent_->children_ : roots_;
  auto it = std::find_if(container.begin(), container.end(), [&](const auto& p) { return p.get() == target; });
  if (it != container.end()) {
    // Taken out of the list before it is freed, so the list holds no half-destroyed object while
    // destructors run.
    std::unique_ptr<GameObject> dying = std::move(*it);
    container.erase(it);
  }
}

// Must run while the subtree is still in memory: it cuts the links that routines, frame lists and
// handles have to it.
void World::releaseSubtree(GameObject& object) {
  forEachInTree(object, [&](GameObject& o) {
    for (auto& component : o.components_) {
      stopRoutinesOf(component.get(), nullptr);
      // Only a component that is listed is looked for (a scene holds hundreds).
      if (component->inLive_) {
        // Blanked, not erased. updateComponents and skipFrames walk live_ by index, and a shift
        // would make them miss an entry.
        std::replace(live_.begin(), live_.end(), component.get(), static_cast<Component*>(nullptr));
        component->inLive_ = false;
        treeChanged();
      }
      if (component->queuedForStart_)
        std::replace(toStart_.begin(), toStart_.end(), component.get(), static_cast<Component*>(nullptr));
      components_.remove(component->slot_);
    }
    objects_.remove(o.slot_);
  });
}

void World::flushDestroyQueue() {
  // Destroy callbacks may queue more objects; every pass removes at least one, so this ends.
  while (!destroyQueue_.empty()) {
    // Swapped out first, since destroy callbacks may push onto destroyQueue_ during the loop.
    std::vector<ObjectHandle> queue;
    queue.swap(destroyQueue_);
    for (auto& handle : queue)
      if (GameObject* object = handle.get()) destroyNow(*object);
  }
  // Compacts only a list of more than 64 entries that is more than half empty: of 100 entries, 50
  // nulls stay, while 51 give 102 > 100 and are removed.
  if (live_.size() > 64 && std::count(live_.begin(), live_.end(), nullptr) * 2 > static_cast<std::ptrdiff_t>(live_.size())) {
    live_.erase(std::remove(live_.begin(), live_.end(), nullptr), live_.end());
    // Compaction shifts the indices that updating_ stores, so that list must be rebuilt.
    treeChanged();
  }
}

// ---------------------------------------------------------------- scenes

void World::addScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }

bool World::canLoadScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

// Only notes the name; the load happens at the end of the frame, and the last request before then
// wins.
void World::loadScene(std::string name) { pendingScene_ = std::move(name); }

World::BuildScope::BuildScope(World& world) : world_(world) { ++world_.buildDepth_; }

World::BuildScope::~BuildScope() {
  // Scopes nest through the counter, and only the outermost one wakes the objects.
  if (--world_.buildDepth_ > 0) return;
  // Handles, because waking one root may add or destroy others. Objects that were awake before the
  // build keep their flags, so wake does not repeat their callbacks.
  std::vector<ObjectHandle> roots;
  for (auto& root : world_.roots_) roots.push_back(root->handle());
  for (auto& handle : roots)
    if (GameObject* root = handle.get(); root && root->activeInHierarchy()) world_.wake(*root);
}

void World::loadSceneNow(const std::string& name) {
  SceneBuilder builder;
  if (auto own = scenes_.find(name); own != scenes_.end())
    builder = own->second;  // copied: a builder may register scenes
  // An unknown scene is logged and the present one stays as it is.
  if (!builder) {
    log_.write("Scene not found: " + name);
    return;
  }
  WorldScope scope(*this);
  std::vector<ObjectHandle> old;
  for (auto& root : roots_)
    if (!root->keep_) old.push_back(root->handle());
  for (auto& handle : old)
    if (GameObject* object = handle.get()) destroyNow(*object);
  // Clears what the destroy callbacks queued before the new scene is built.
  flushDestroyQueue();
  // Changed only now, so callbacks of the old scene still see the old name.
  sceneName_ = name;
  // Declared after the world scope and so ended before it: the new objects wake while this world
  // is still current, and only once the builder has made the whole scene.
  BuildScope build(*this);
  builder(*this);
}

void World::runPendingLoad() {
  if (pendingScene_.empty()) return;
  std::string name;
  // Emptied before the load, so a scene requested while this one is built is kept for the next
  // frame.
  name.swap(pendingScene_);
  loadSceneNow(name);
}

// ---------------------------------------------------------------- frame

void World::frame(double deltaSeconds) {
  WorldScope scope(*this);
  // Time and frame count move on before any callback, so the whole frame sees the same new values.
  delta_ = deltaSeconds;
  time_ += deltaSeconds;
  ++frameCount_;
  deliverPosted();
  // Comes before the updates, so a component queued since the last frame gets Start ahead of its
  // first Update.
  startPending();
  updateComponents();
  runTimers();
  runRoutines();
  runTweens();
  // Objects passed to destroy stay in memory through the steps above and go here, before a new
  // scene is loaded.
  flushDestroyQueue();
  runPendingLoad();
}

void World::deliverPosted() {
  for (auto& call : mailbox_->take()) call();
}

void World::startPending() {
  if (toStart_.empty()) return;
  ScratchPool<Component*>::Lease lease(startScratch_);
  std::vector<Component*>& pending = lease.items;
  // A component queued by one of these Start calls lands in the emptied toStart_ and waits for the
  // next frame.
  pending.swap(toStart_);
  for (Component* component : pending) {
    if (!component) continue;
    component->queuedForStart_ = false;
    // One hidden or disabled meanwhile is queued again when it is next shown or enabled.
    if (component->started_ || !component->isActiveAndEnabled()) continue;
    component->started_ = true;
    // isUpdating asks for started_, so the list of updating components is out of date now.
    if (component->inLive_) treeChanged();
    component->Start();
  }
}

// Nulls that releaseSubtree left in live_ count as not updating.
bool World::isUpdating(const Component* component) {
  // Component::isActiveAndEnabled, inline: these loops ask it of every updating component in
  // every frame.
  return component && component->started_ && !component->updateIsEmpty_ && component->enabled_ && component->object_ &&
         component->object_->activeInHierarchy();
}

// Rebuilds the list only when the tree version has moved. Each entry keeps its index in live_,
// which lets a caller change over to live_ in the middle of a pass.
std::uint64_t World::refreshUpdating() const {
  if (updatingVersion_ != treeVersion_) {
    updating_.clear();
    for (std::size_t i = 0; i < live_.size(); ++i)
      if (isUpdating(live_[i])) updating_.push_back({live_[i], i});
    updatingVersion_ = treeVersion_;
  }
  return updatingVersion_;
}

void World::updateComponents() {
  // Every entry of live_ present now is asked in order, as in a plain pass over live_: the
  // known updating ones while the tree stays as it was, then, once an Update changed it, the
  // rest of live_ one by one.
  const std::size_t count = live_.size();
  const std::uint64_t version = refreshUpdating();
  std::size_t next = 0;
  for (std::size_t k = 0; k < updating_.size() && treeVersion_ == version; ++k) {
    const UpdatingEntry entry = updating_[k];
    // If live_ entries 2, 5 and 9 are updating and the Update of 5 changes the tree, next is 6.
    // The loop below goes on from there and asks 9 directly, so no entry runs twice.
    next = entry.index + 1;
    if (isUpdating(entry.component)) entry.component->Update();
  }
  if (treeVersion_ == version) return;
  for (std::size_t i = next; i < count; ++i) {
    Component* component = live_[i];
    if (isUpdating(component)) component->Update();
  }
}

// ---------------------------------------------------------------- the event clock

std::int64_t World::idleFrames(double step, std::int64_t limit) const {
  // The result is how many frames may be skipped; 0 means that a full frame has to run now.
  if (limit <= 0 || step <= 0.0) return 0;
  if (!mailbox_->empty()) return 0;
  if (!destroyQueue_.empty() || !pendingScene_.empty()) return 0;
  // Nulls stand for components destroyed before their Start and hold nothing up.
  if (std::any_of(toStart_.begin(), toStart_.end(), [](const Component* c) { return c != nullptr; })) return 0;
  // The earliest delayed call or routine resume.
  double due = std::numeric_limits<double>::infinity();
  for (const Timer& timer : timers_)
    if (!timer.cancelled) due = std::min(due, timer.due);
  for (const RoutineEntry& entry : routines_) {
    if (entry.stopped || !entry.handle) continue;
    const auto& promise = entry.handle.promise();
    // Other waits have no known time and must be looked at in every frame.
    if (promise.waitKind != WaitKind::Seconds) return 0;
    due = std::min(due, promise.resumeAt);
  }
  // The components' own bounds first: they are cheap and often the tightest, and every count
  // below runs frame by frame only up to the bound found so far.
  std::int64_t idle = limit;
  refreshUpdating();
  for (const UpdatingEntry& entry : updating_) {
    if (idle == 0) return 0;
    if (isUpdating(entry.component)) idle = std::min(idle, entry.component->idleUpdates(step, idle));
  }
  if (idle == 0) return 0;
  for (const TweenEntry& entry : tweens_) {
    if (entry.cancelled) continue;
    // Only runTweens drops a tween whose owner is gone, so a full frame is needed.
    if (!entry.owner) return 0;
    idle = entry.framesBeforeEnd(step, idle);
  }
  // Frames until the clock, added up as the frames would add it, reaches the due time. The
  // clock after them is kept for skipFrames, which mostly passes exactly that many.
  double t = time_;
  const std::int64_t frames = addFrames(t, step, idle, due, kTimeEpsilon);
  clockAhead_ = {time_, step, frames, t};
  return frames;
}

// Passes over posted calls, Start, timers, routines and destruction, so the count must stay within
// what idleFrames gave. A tween's onUpdate runs once, with the value after the last skipped frame.
void World::skipFrames(std::int64_t frames, double step) {
  if (frames <= 0) return;
  WorldScope scope(*this);
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // The kept clock holds only for the same start, step and count. Otherwise the steps are added
  // one by one, since a product rounds differently: 10 * 0.1 is 1.0, but ten additions of 0.1 fall
  // just short.
  if (clockAhead_.from == time_ && clockAhead_.step == step && clockAhead_.frames == frames)
    time_ = clockAhead_.to;
  else
    addFrames(time_, step, frames, kNever, 0.0);
  frameCount_ += frames;
  delta_ = step;
  const std::size_t tweenCount = tweens_.size();
  for (std::size_t i = 0; i < tweenCount; ++i) {
    TweenEntry& entry = tweens_[i];
    if (entry.cancelled) continue;
    // While all steps so far were equal, the elapsed time comes from the table: 3 ticks plus 5
    // frames reads entry 8. Otherwise it is added up.
    if (entry.ticks >= 0 && (entry.ticks == 0 || entry.tickStep == step) && entry.ticks + frames < kSummedFrames)
      entry.elapsed = summedFrames(step)[entry.ticks + frames];
    else
      addFrames(entry.elapsed, step, frames, kNever, 0.0);
    entry.tick(step, frames);
    const float t = entry.spec.seconds <= 0.0 ? 1.0f : static_cast<float>(entry.elapsed / entry.spec.seconds);
    if (!entry.spec.onUpdate) continue;
    // Moved out while it runs (a handler may start a tween, and the list grow), then put back.
    auto onUpdate = std::move(entry.spec.onUpdate);
    onUpdate(lerp(tweens_[i].spec.from, tweens_[i].spec.to, t));
    // Reached by index again, because the entry reference is no longer valid once the list has
    // grown.
    tweens_[i].spec.onUpdate = std::move(onUpdate);
  }
  const std::size_t count = live_.size();
  const std::uint64_t version = refreshUpdating();
  std::size_t next = 0;
  // The same two-stage pass as in updateComponents: the known list while the tree holds still,
  // then the rest of live_.
  for (std::size_t k = 0; k < updating_.size() && treeVersion_ == version; ++k) {
    const UpdatingEntry entry = updating_[k];
    next = entry.index + 1;
    if (isUpdating(entry.component)) entry.component->skipUpdates(frames, step);
  }
  if (treeVersion_ == version) return;
  for (std::size_t i = next; i < count; ++i) {
    Component* component = live_[i];
    if (isUpdating(component)) component->skipUpdates(frames, step);
  }
}

// ---------------------------------------------------------------- delayed calls

void World::addTimer(Component& owner, std::string name, double seconds, std::function<void()> call) {
  // A negative delay counts as 0. A call scheduled with 0 from an Update runs in the same frame,
  // but one scheduled from another delayed call waits for the next.
  timers_.push_back(Timer{time_ + std::max(0.0, seconds), ++timerSeq_, &owner, owner.slot_, std::move(name), std::move(call)});
}

// Only marks the entries; runTimers drops them when they fall due. The slot is compared too, so a
// component at a reused address does not match an older one's calls.
void World::cancelTimers(const Component& owner, std::string_view name, bool all) {
  for (auto& timer : timers_)
    if (timer.owner == &owner && timer.ownerSlot == owner.slot_ && (all || timer.name == name)) timer.cancelled = true;
}

// False inside the call itself unless it is scheduled again, since runTimers takes the entry out
// first.
bool World::hasTimer(const Component& owner, std::string_view name) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
    return !t.cancelled && t.owner == &owner && t.ownerSlot == owner.slot_ && t.name == name;
  });
}

void World::runTimers() {
  // Due calls run in the order of their due time, then of scheduling; calls scheduled while
  // these run wait for the next frame. Each call is picked afresh, so a cancel made by an
  // earlier call of this pass holds.
  const std::uint64_t limit = timerSeq_;
  for (;;) {
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->seq > limit || it->due > time_ + kTimeEpsilon) continue;
      // With (due 1.0, seq 4), (due 0.5, seq 7) and (due 1.0, seq 2), the order is 7, 2, 4.
      if (next == timers_.end() || it->due < next->due || (it->due == next->due && it->seq < next->seq)) next = it;
    }
    if (next == timers_.end()) break;
    // Moved out and erased before it runs, because the call may schedule others and make the
    // vector move.
    Timer timer = std::move(*next);
    timers_.erase(next);
    // A call whose owner was destroyed is dropped. One whose owner is merely disabled or hidden
    // still runs.
    if (timer.cancelled || componentAt(timer.ownerSlot) != timer.owner) continue;
    timer.call();
  }
}

// ---------------------------------------------------------------- routines

std::uint64_t World::startRoutine(Component& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return 0;
  // Ownership of the frame has already passed from the Routine to this method, so a refused start
  // must destroy it here.
  if (!owner.object_->activeInHierarchy() || owner.object_->pendingDestroy_) {
    log_.write("Routine not started: \"" + owner.object_->name() + "\" is inactive");
    handle.destroy();
    return 0;
  }
  const std::uint64_t id = ++routineSeq_;
  routines_.push_back(RoutineEntry{id, handle, owner.slot_, owner.object_});
  RoutineEntry& entry = routines_.back();
  // Copy what we need: the vector may grow while the routine runs.
  RoutineEntry local = entry;
  // The first stretch runs right here, before the caller gets the id; a routine that ends in it
  // gives 0.
  const bool alive = resumeRoutine(local);
  // Looked up by id, since routines started meanwhile may have moved the entry.
  if (RoutineEntry* e = findRoutine(id)) {
    e->stopped = e->stopped || local.stopped || !alive;
    e->handle = local.handle;
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
  return alive ? id : 0;
}

bool World::resumeRoutine(RoutineEntry& entry) {
  // Saved and restored because resumes nest: a running routine may start another one.
  World* previousResuming = g_resuming;
  World* previousCurrent = g_current;
  g_resuming = this;
  g_current = this;
  RoutineEntry* previousRunning = runningRoutine_;
  runningRoutine_ = &entry;
  // The next await sets the kind anew. If none is set, runRoutines resumes the routine on its next
  // pass.
  entry.handle.promise().waitKind = WaitKind::None;
  entry.handle.resume();
  runningRoutine_ = previousRunning;
  g_resuming = previousResuming;
  g_current = previousCurrent;

  // A stop requested while it ran is honoured now that it is suspended.
  const RoutineEntry* listed = findRoutine(entry.id);
  // stopRoutine marks the listed entry, while this method works on the caller's copy, so both
  // flags are checked.
  const bool stopped = listed && listed->stopped;
  if (entry.handle.done() || stopped || entry.stopped) {
    // Taken out first, since the promise lives in the frame destroyed on the next line.
    std::exception_ptr failure = entry.handle.promise().failure;
    entry.handle.destroy();
    entry.handle = {};
    entry.stopped = true;
    if (failure) std::rethrow_exception(failure);
    return false;
  }
  return true;
}

World::RoutineEntry* World::findRoutine(std::uint64_t id) {
  for (RoutineEntry& entry : routines_)  // a handful: a plain look beats a binary search
    if (entry.id == id) return &entry;
  return nullptr;
}

void World::stopRoutine(std::uint64_t id) {
  RoutineEntry* entry = findRoutine(id);
  if (!entry || entry->stopped) return;
  entry->stopped = true;
  if (runningRoutine_ && runningRoutine_->id == id) return;  // destroyed when it suspends
  if (entry->handle) entry->handle.destroy();
  // The emptied entry stays listed, so loops over routines_ keep their place; a later sweep
  // removes it.
  entry->handle = {};
}

// A null argument matches nothing, so callers pass only the one they mean.
void World::stopRoutinesOf(const Component* owner, const GameObject* object) {
  for (auto& entry : routines_) {
    const bool match = (owner && entry.ownerSlot == owner->slot_) || (object && entry.ownerObject == object);
    if (match) stopRoutine(entry.id);
  }
}

// Picks the ready routines first and resumes them afterwards, so one started by a resumed routine
// gets no second turn in the same pass.
void World::runRoutines() {
  const std::size_t count = routines_.size();
  ScratchPool<std::uint64_t>::Lease lease(routineScratch_);
  std::vector<std::uint64_t>& ready = lease.items;
  for (std::size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = routines_[i];
    if (entry.stopped || !entry.handle) continue;
    auto& promise = entry.handle.promise();
    bool go = false;
    switch (promise.waitKind) {
      case WaitKind::Seconds: go = time_ + kTimeEpsilon >= promise.resumeAt; break;
      case WaitKind::NextFrame: go = frameCount_ > promise.resumeAfterFrame; break;
      // Asked once per pass; an empty condition counts as met.
      case WaitKind::Until: go = !promise.condition || promise.condition(); break;
      case WaitKind::None: go = true; break;
    }
    if (go) ready.push_back(entry.id);
  }
  for (std::uint64_t id : ready) {
    const RoutineEntry* it = findRoutine(id);
    // A routine resumed earlier in this pass may have stopped this one.
    if (!it || it->stopped || !it->handle) continue;
    // Works on a copy, as the vector may grow during the resume; the outcome is written back by
    // id.
    RoutineEntry local = *it;
    resumeRoutine(local);
    if (RoutineEntry* e = findRoutine(id)) {
      e->handle = local.handle;
      e->stopped = e->stopped || local.stopped;
    }
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  // The world resuming the routine comes first, since the routine may have opened a scope on
  // another world.
  World* world = g_resuming ? g_resuming : g_current;
  h.promise().waitKind = WaitKind::Seconds;
  // Counted from the moment of waiting: 0.5 seconds begun at time 2.0 end at 2.5.
  h.promise().resumeAt = (world ? world->time() : 0.0) + seconds;
}

void WaitUntil::await_suspend(Routine::Handle h) {
  h.promise().waitKind = WaitKind::Until;
  h.promise().condition = std::move(condition);
}

void WaitNextFrame::await_suspend(Routine::Handle h) const {
  World* world = g_resuming ? g_resuming : g_current;
  h.promise().waitKind = WaitKind::NextFrame;
  // A routine that waits during frame 7 stores 7. The pass in frame 7 finds 7 > 7 false, and frame
  // 8 resumes it.
  h.promise().resumeAfterFrame = world ? world->frameCount() : 0;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  // Without this test a self-move would destroy the frame it is meant to keep. Emptying the other
  // side leaves a single owner.
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// ---------------------------------------------------------------- tweens

TweenId World::tween(const GameObject& owner, TweenSpec spec) {
  const TweenId id = ++tweenSeq_;
  // The frame number is kept so that runTweens leaves the tween alone in the frame that created
  // it.
  tweens_.push_back(TweenEntry{id, owner.handle(), std::move(spec), frameCount_});
  return id;
}

// Counts equal steps for the lookup in the summed table. A step of another size sets the count to
// -1 for good, and from then on elapsed only grows by addition.
void World::TweenEntry::tick(double step, std::int64_t frames) {
  if (ticks < 0) return;
  if (ticks > 0 && tickStep != step) {
    ticks = -1;
    return;
  }
  tickStep = step;
  ticks += frames;
}

std::int64_t World::TweenEntry::framesBeforeEnd(double step, std::int64_t limit) const {
  const double length = spec.seconds;
  // The table serves only equal steps within its length and a length that is a number; otherwise
  // the steps are added up.
  if (ticks < 0 || (ticks > 0 && tickStep != step) || ticks + 1 >= kSummedFrames || std::isnan(length)) {
    double clock = elapsed;
    return addFrames(clock, step, limit, length, kTimeEpsilon);
  }
  // The first summed frame that reaches the end, found once per tween and step.
  if (endStep != step) {
    endStep = step;
    endTick = summedFramesReaching(step, length, kTimeEpsilon);  // kSummedFrames: past the table
  }
  // An end at or before the present tick would make the result below negative.
  if (endTick >= kSummedFrames || endTick <= ticks) {
    double clock = elapsed;
    return addFrames(clock, step, limit, length, kTimeEpsilon);
  }
  // Leaves out the frame that ends the tween, because runTweens must call onComplete there. With
  // length 0.5 and step 0.25 the end is tick 2, so a new tween allows 2 - 0 - 1 = 1 skipped frame.
  return std::min<std::int64_t>(limit, endTick - ticks - 1);
}

// Marked, not erased, because runTweens and skipFrames walk the list by index.
void World::cancelTween(TweenId id) {
  for (auto& entry : tweens_)
    if (entry.id == id) entry.cancelled = true;
}

void World::runTweens() {
  // Fixed before the loop, so tweens started by handlers wait for a later frame.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (tweens_[i].cancelled || tweens_[i].startFrame == frameCount_) continue;
    if (!tweens_[i].owner) {
      tweens_[i].cancelled = true;
      continue;
    }
    tweens_[i].elapsed += delta_;
    tweens_[i].tick(delta_, 1);
    const double length = tweens_[i].spec.seconds;
    const bool done = tweens_[i].elapsed + kTimeEpsilon >= length;
    // The last value is exactly `to`, and a length of 0 is not divided by. Before the end, 0.25 of
    // 1.0 seconds gives 0.25, which between (0, 0) and (8, 4) is (2, 1).
    const float t = done || length <= 0.0 ? 1.0f : static_cast<float>(tweens_[i].elapsed / length);
    // Handlers may start tweens (the vector may grow), so take them out first; a running
    // tween's update handler goes back afterwards (by index: the entry may have moved).
    auto onUpdate = std::move(tweens_[i].spec.onUpdate);
    const Vec2 value = lerp(tweens_[i].spec.from, tweens_[i].spec.to, t);
    if (done) tweens_[i].cancelled = true;
    std::function<void()> onComplete;
    if (done) onComplete = std::move(tweens_[i].spec.onComplete);
    if (onUpdate) onUpdate(value);
    if (!done) tweens_[i].spec.onUpdate = std::move(onUpdate);
    if (onComplete) onComplete();
  }
  // Swept once after the loop, so the indices hold while handlers run.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const TweenEntry& e) { return e.cancelled; }), tweens_.end());
}

}  // namespace quorvana
