#pragma once
// Weak handles to scene objects and components: an index into the world's slot table plus
// the generation the slot had when the handle was made. Once the object is destroyed its
// slot's generation moves on, so every old handle reads as empty ("if it still exists" is
// simply `if (handle)`).
#include <cstdint>

namespace quorvana {

class World;
class GameObject;
class Component;

struct SlotId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live slot
  friend bool operator==(SlotId, SlotId) = default;
};

// Resolves slot ids; implemented by World.
GameObject* resolveObject(const World* world, SlotId id);
Component* resolveComponent(const World* world, SlotId id);

class ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(const GameObject* object);  // NOLINT: a handle is made from an object implicitly
  GameObject* get() const { return world_ ? resolveObject(world_, id_) : nullptr; }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = {}; }
  SlotId id() const { return id_; }
  friend bool operator==(const ObjectHandle& a, const ObjectHandle& b) { return a.world_ == b.world_ && a.id_ == b.id_; }

 private:
  const World* world_ = nullptr;
  SlotId id_;
};

// A weak handle to a component of type T (or a base of it).
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(const T* component);  // NOLINT: implicit from a component pointer
  T* get() const;
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = {}; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.world_ == b.world_ && a.id_ == b.id_; }

 private:
  const World* world_ = nullptr;
  SlotId id_;
};

}  // namespace quorvana
