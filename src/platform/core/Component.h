#pragma once
// Component: behaviour attached to a GameObject, with the life cycle the game relies on:
//   Awake     once, when the component first exists on an active object (after a scene's
//             builder has set every field, for objects a builder creates);
//   OnEnable  each time it becomes active and enabled (right after Awake the first time);
//   Start     once, before its first Update, at the start of the next frame;
//   Update    every frame while active and enabled;
//   OnDisable each time it stops being active and enabled;
//   OnDestroy once, when its object is destroyed (only if it was awakened).
// Named delayed calls (Invoke) and routines (StartCoroutine) belong to their component:
// routines stop when the object is deactivated or destroyed, delayed calls when it is destroyed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Routine.h"

namespace quorvana {

class Log;
class Random;
class ReferenceMap;

class Component {
 public:
  Component() = default;
  Component(const Component&);  // copies fields, not the scene attachment
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The default does nothing and marks the component as one without an Update of its own, so
  // that later frames pass it over and it never holds the event clock.
  virtual void Update() { updateIsEmpty_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // ---- the event clock (a driver may pass frames in which nothing is due at once)
  // How many of the coming frames of `step` seconds this component's Update would pass with
  // nothing but what skipUpdates reproduces, at most `limit`. 0 (the default): it needs every
  // frame.
  virtual std::int64_t idleUpdates(double /*step*/, std::int64_t /*limit*/) const { return 0; }
  // Passes `frames` such frames at once, as that many Updates would.
  virtual void skipUpdates(std::int64_t /*frames*/, double /*step*/) {}
  // False when the component's class has no Update of its own: it is never updated.
  virtual bool hasUpdate() const { return true; }
  // A key of the component's own class (classKey<T>), for quick type tests; nullptr when the
  // class does not tell.
  virtual const void* exactClass() const { return nullptr; }

  // A copy of this component for a copied object. Components that can be part of a template
  // derive from Cloneable<T>; the default refuses.
  virtual std::unique_ptr<Component> clone() const;
  // After a copy of a template: point handles that named objects inside the template at the
  // matching objects of the copy.
  virtual void remapReferences(const ReferenceMap&) {}

  GameObject& gameObject() const { return *object_; }
  World& world() const { return *world_; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  bool isBeingDestroyed() const;

  // Calls `call` after `seconds` of virtual time, under `name`.
  void Invoke(std::string name, double seconds, std::function<void()> call);
  // Cancels every pending call of that name on this component.
  void CancelInvoke(std::string_view name);
  void CancelInvoke();
  bool IsInvoking(std::string_view name) const;

  // Runs the routine at once up to its first wait. Returns an id for StopCoroutine; 0 when
  // the object is inactive (the routine does not run).
  std::uint64_t StartCoroutine(Routine routine);
  void StopCoroutine(std::uint64_t id);
  void StopAllCoroutines();

  Log& log() const;
  Random& random() const;
  SlotId slot() const { return slot_; }

 private:
  friend class GameObject;
  friend class World;
  World* world_ = nullptr;
  GameObject* object_ = nullptr;
  SlotId slot_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool updateIsEmpty_ = false;
  bool queuedForStart_ = false;
  bool enabledCalled_ = false;  // OnEnable ran more recently than OnDisable
  bool inLive_ = false;         // listed in the world's updating components
};

// One address per type: a cheap key that needs no type_info comparison.
template <class T>
const void* classKey() {
  static const char key = 0;
  return &key;
}

// Base for copyable components: clone() is the copy constructor.
template <class Derived, class Base = Component>
class Cloneable : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  bool hasUpdate() const override { return !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>; }
  const void* exactClass() const override { return classKey<Derived>(); }
};

// `component` as a T, or nullptr: dynamic_cast, remembered per class (on each thread) for the
// component classes that tell their own class.
template <class T>
T* componentAs(Component* component) {
  if constexpr (std::is_base_of_v<Component, T>) {
    if (const void* key = component->exactClass()) {
      if (key == classKey<T>()) return static_cast<T*>(component);  // the class itself
      // A small table by the key's address (plain arrays: a thread_local of a trivial type
      // needs no first-use check on each call); a slot taken by another class is overwritten.
      constexpr std::uintptr_t kSlots = 64;
      thread_local const void* keys[kSlots];
      thread_local bool answers[kSlots];
      const auto bits = reinterpret_cast<std::uintptr_t>(key);
      const std::uintptr_t slot = (bits ^ (bits >> 6) ^ (bits >> 12)) % kSlots;
      if (keys[slot] == key) return answers[slot] ? static_cast<T*>(component) : nullptr;
      T* cast = dynamic_cast<T*>(component);
      keys[slot] = key;
      answers[slot] = cast != nullptr;
      return cast;
    }
  }
  return dynamic_cast<T*>(component);
}

template <class T>
Ref<T>::Ref(const T* component) {
  if (component) {
    table_ = &componentSlotsOf(component->world());
    id_ = component->slot();
  }
}

template <class T>
T* Ref<T>::get() const {
  if (!table_) return nullptr;
  return static_cast<T*>(static_cast<Component*>(table_->at(id_)));
}

}  // namespace quorvana
