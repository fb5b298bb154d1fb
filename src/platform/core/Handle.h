#pragma once
// Weak handles to scene objects and components: an index into the world's slot table plus
// the generation the slot had when the handle was made. Once the object is destroyed its
// slot's generation moves on, so every old handle reads as empty ("if it still exists" is
// simply `if (handle)`).
//
// A handle keeps the world's slot table of its kind, so reading it is an inline index and a
// compare, not a call into the world.
#include <cstdint>
#include <vector>

namespace quorvana {

class World;
class GameObject;
class Component;

struct SlotId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live slot
  friend bool operator==(SlotId, SlotId) = default;
};

// One world's slots of one kind (objects or components): index 0 is never used, a freed slot's
// generation moves on so that old ids read as empty.
class SlotTable {
 public:
  SlotId add(void* ptr);
  void remove(SlotId id);
  void* at(SlotId id) const {
    if (id.index >= slots_.size()) return nullptr;  // index 0 holds generation 0: never a match
    const Slot& slot = slots_[id.index];
    return slot.generation == id.generation ? slot.ptr : nullptr;
  }

 private:
  struct Slot {
    void* ptr = nullptr;
    std::uint32_t generation = 1;
  };
  std::vector<Slot> slots_{Slot{nullptr, 0}};
  std::vector<std::uint32_t> free_;
};

// The world's tables; implemented by World.
const SlotTable& objectSlotsOf(const World& world);
const SlotTable& componentSlotsOf(const World& world);

class ObjectHandle {
 public:
  ObjectHandle() = default;
  ObjectHandle(const GameObject* object);  // NOLINT: a handle is made from an object implicitly
  GameObject* get() const { return table_ ? static_cast<GameObject*>(table_->at(id_)) : nullptr; }
  GameObject* operator->() const { return get(); }
  GameObject& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = {}; }
  SlotId id() const { return id_; }
  friend bool operator==(const ObjectHandle& a, const ObjectHandle& b) { return a.table_ == b.table_ && a.id_ == b.id_; }

 private:
  const SlotTable* table_ = nullptr;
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
  friend bool operator==(const Ref& a, const Ref& b) { return a.table_ == b.table_ && a.id_ == b.id_; }

 private:
  const SlotTable* table_ = nullptr;
  SlotId id_;
};

}  // namespace quorvana
