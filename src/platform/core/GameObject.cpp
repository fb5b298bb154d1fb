/*
 * Keeps the scene tree consistent while objects are switched on or off, moved, reordered, searched
 * and given components. A linked node sits in one owning list, its parent's children_ or the
 * world's roots_, and its place there is its sibling index. SetActive and setParent change what
 * the cached activeInTree_ depends on, let refreshActiveInTree push the result down, and tell the
 * world only if this object's effective state flipped.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "platform/core/World.h"

namespace quorvana {

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

GameObject::~GameObject() = default;

// Reads the parent's cached flag instead of climbing to the root, so that flag must already be
// current; the recursion therefore sets each node before its children.
void GameObject::refreshActiveInTree() {
  const bool was = activeInTree_;
  activeInTree_ = active_ && (!parent_ || parent_->activeInTree_);
  if (was == activeInTree_) return;  // nor did any descendant's change
  // One component with inLive_ set is enough to report this object, hence the break.
  for (const auto& component : components_)
    if (component->inLive_) {
      world_->treeChanged();
      break;
    }
  for (auto& child : children_) child->refreshActiveInTree();
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInHierarchy();
  active_ = active;
  refreshActiveInTree();
  const bool now = activeInHierarchy();
  // Runs after the refresh, so the world sees settled flags in the whole subtree.
  if (was != now) world_->activationChanged(*this, now);
}

void GameObject::setParent(GameObject* parent) {
  if (parent == parent_) return;
  for (const GameObject* p = parent; p; p = p->parent_)
    assert(p != this && "setParent would make an object its own ancestor");
  const bool was = activeInHierarchy();
  auto& from = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == this; });
  assert(it != from.end());
  // Ownership is taken out first; erasing a filled slot would destroy this object.
  std::unique_ptr<GameObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  if (parent) keep_ = false;  // only roots are kept across loads
  (parent ? parent->children_ : world_->roots_).push_back(std::move(self));
  refreshActiveInTree();
  const bool now = activeInHierarchy();
  if (was != now) world_->activationChanged(*this, now);
}

std::size_t GameObject::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  // From the back: the objects that are moved about (pawns drawn over the board) sit there.
  for (std::size_t i = list.size(); i-- > 0;)
    if (list[i].get() == this) return i;
  return 0;
}

void GameObject::setSiblingIndex(std::size_t index) {
  auto& list = parent_ ? parent_->children_ : world_->roots_;
  const std::size_t current = siblingIndex();
  index = std::min(index, list.size() - 1);
  if (current == index) return;
  const auto at = [&](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
  // The objects in between shift by one and keep their order: in A B C D, moving index 0 to 2
  // gives B C A D.
  if (current < index)
    std::rotate(at(current), at(current + 1), at(index + 1));
  else
    std::rotate(at(index), at(current), at(current + 1));
}

void GameObject::SetAsLastSibling() {
  const auto& list = parent_ ? parent_->children_ : world_->roots_;
  if (!list.empty() && list.back().get() == this) return;  // already drawn last
  setSiblingIndex(list.size() - 1);
}

GameObject* GameObject::findChild(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (const auto& child : children_) {
    if (child->name_ != head) continue;
    if (slash == std::string_view::npos) return child.get();
    // Siblings may share a name: if the first "a" has no "b", "a/b" goes on to the next "a".
    if (GameObject* found = child->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

GameObject* GameObject::findDescendant(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) return child.get();
    if (GameObject* found = child->findDescendant(name)) return found;
  }
  return nullptr;
}

void GameObject::attach(std::unique_ptr<Component> component) {
  component->world_ = world_;
  component->object_ = this;
  world_->registerComponent(*component);
  components_.push_back(std::move(component));
  // Waking comes last, once the component is linked, registered and in the list; it is skipped
  // while buildDepth_ is nonzero.
  if (world_->buildDepth_ == 0 && activeInHierarchy()) world_->wake(*this);
}

}  // namespace quorvana
