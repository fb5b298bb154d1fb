/*
 * Forwards a component's timers, routines, log and random numbers to its world, which holds the
 * actual state. These calls use world_ unchecked, so they need a component already attached to a
 * world.
 */
#include "platform/core/Component.h"

#include <cassert>
#include <cstdlib>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

// Only the enabled flag is taken over; the life-cycle flags start fresh, so a copy does not count
// as awakened.
Component::Component(const Component& other) : enabled_(other.enabled_) {}

Component::~Component() = default;

std::unique_ptr<Component> Component::clone() const {
  assert(false && "this component cannot be copied: derive it from Cloneable<T>");
  // Still stops the program in builds where assert is compiled out.
  std::abort();
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Changed before the world is told, so isActiveAndEnabled already gives the new answer during
  // the calls below.
  enabled_ = enabled;
  if (inLive_) world_->treeChanged();
  if (enabled)
    world_->enableComponent(*this);
  else
    world_->disableComponent(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

bool Component::isBeingDestroyed() const { return object_ && object_->pendingDestroy(); }

void Component::Invoke(std::string name, double seconds, std::function<void()> call) {
  world_->addTimer(*this, std::move(name), seconds, std::move(call));
}

void Component::CancelInvoke(std::string_view name) { world_->cancelTimers(*this, name, false); }

void Component::CancelInvoke() { world_->cancelTimers(*this, {}, true); }

bool Component::IsInvoking(std::string_view name) const { return world_->hasTimer(*this, name); }

std::uint64_t Component::StartCoroutine(Routine routine) { return world_->startRoutine(*this, std::move(routine)); }

void Component::StopCoroutine(std::uint64_t id) { world_->stopRoutine(id); }

void Component::StopAllCoroutines() { world_->stopRoutinesOf(this, nullptr); }

Log& Component::log() const { return world_->log(); }

Random& Component::random() const { return world_->random(); }

}  // namespace quorvana
