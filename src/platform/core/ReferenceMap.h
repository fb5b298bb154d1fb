#pragma once
// Maps handles into a copied template to the matching objects and components of the copy.
#include <unordered_map>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace quorvana {

class ReferenceMap {
 public:
  void add(const GameObject& original, GameObject& copy) { objects_[original.slot().index] = &copy; }
  void add(const Component& original, Component& copy) { components_[original.slot().index] = &copy; }

  // The copy's object for a handle into the template; other handles stay as they are.
  ObjectHandle map(const ObjectHandle& handle) const {
    auto it = handle ? objects_.find(handle.id().index) : objects_.end();
    return it == objects_.end() ? handle : ObjectHandle(it->second);
  }
  template <class T>
  Ref<T> map(const Ref<T>& ref) const {
    if (!ref) return ref;
    auto it = components_.find(ref->slot().index);
    return it == components_.end() ? ref : Ref<T>(static_cast<T*>(it->second));
  }

 private:
  std::unordered_map<std::uint32_t, GameObject*> objects_;
  std::unordered_map<std::uint32_t, Component*> components_;
};

}  // namespace quorvana
