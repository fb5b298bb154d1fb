#pragma once
// GameObject: a node of the scene tree. The parent owns its children; the order of the
// children is the drawing order (the last sibling is drawn on top). Placement is 2D: an
// anchored position relative to the parent's anchor point, a scale and a rotation about the
// screen axis, plus a size for drawing and hit tests.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace quorvana {

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  World& world() const { return *world_; }
  ObjectHandle handle() const { return ObjectHandle(this); }
  SlotId slot() const { return slot_; }

  // Activation. activeInHierarchy is true when this object and all its parents are active.
  bool activeSelf() const { return active_; }
  bool activeInHierarchy() const { return activeInTree_; }
  void SetActive(bool active);

  // Tree.
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
  // Moves this object under `parent` (nullptr: a root of the scene), as its last child.
  void setParent(GameObject* parent);
  std::size_t siblingIndex() const;
  void setSiblingIndex(std::size_t index);
  void SetAsLastSibling();
  void SetAsFirstSibling() { setSiblingIndex(0); }
  // A direct child by name, active or not; "a/b" walks down.
  GameObject* findChild(std::string_view path) const;
  // The first descendant (depth first, active or not) with that name.
  GameObject* findDescendant(std::string_view name) const;

  // Placement.
  Vec2 anchoredPosition;
  Vec3 localScale{1.0f, 1.0f, 1.0f};
  float rotation = 0.0f;     // degrees, counter-clockwise about the screen axis
  Vec2 size{100.0f, 100.0f};  // width and height in the parent's units
  Vec2 anchor{0.5f, 0.5f};    // point of the parent (0..1 of its size) the position is measured from

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = componentAs<T>(c.get())) return t;
    return nullptr;
  }
  // This object's component of type T, or the first in its descendants (active or not).
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (const auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren() const {
    std::vector<T*> out;
    collect<T>(out);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  bool keptAcrossLoads() const { return keep_; }
  bool pendingDestroy() const { return pendingDestroy_; }

 private:
  friend class World;
  friend class Component;
  GameObject(World& world, std::string name);
  void attach(std::unique_ptr<Component> component);
  // Recomputes activeInTree_ for this subtree after its own or a parent's flag changed.
  void refreshActiveInTree();
  template <class T>
  void collect(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& child : children_) child->collect<T>(out);
  }

  World* world_;
  std::string name_;
  SlotId slot_;
  bool active_ = true;
  bool activeInTree_ = true;  // active_ of this object and all its parents, kept up to date
  bool keep_ = false;
  bool pendingDestroy_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace quorvana
