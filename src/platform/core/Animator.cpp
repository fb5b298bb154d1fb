/*
 * Plays named states as plain timers: Play resets the elapsed time, Update adds each frame's time,
 * and finishNow ends the state and runs its handler. idleUpdates and skipUpdates let a driver jump
 * over frames with the same result as updating through them.
 */
#include "platform/core/Animator.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

void Animator::addState(std::string name, double length, std::function<void()> onEnd) {
  if (State* state = find(name)) {
    state->length = length;
    state->onEnd = std::move(onEnd);
    return;
  }
  states_.push_back(State{std::move(name), length, std::move(onEnd)});
}

void Animator::setEndEvent(std::string_view name, std::function<void()> onEnd) {
  if (State* state = find(name)) state->onEnd = std::move(onEnd);
}

Animator::State* Animator::find(std::string_view name) {
  for (auto& state : states_)
    if (state.name == name) return &state;
  return nullptr;
}

double Animator::stateLength(std::string_view name) const {
  for (const auto& state : states_)
    if (state.name == name) return state.length;
  return 0.0;
}

void Animator::Play(std::string_view name) {
  if (!find(name)) {
    log().write("Animator state not found: " + std::string(name) + " on " + gameObject().name());
    return;
  }
  if (current_ != name) current_.assign(name);  // the same state again needs no new string
  elapsed_ = 0.0;
  playing_ = true;
}

void Animator::Update() {
  if (!playing_) return;
  elapsed_ += world().deltaTime();
  State* state = find(current_);
  // The tolerance absorbs rounding: ten steps of 0.1 add up to slightly under 1.0, yet still end a
  // 1.0 s state on the tenth.
  if (!state || elapsed_ + 1e-9 < state->length) return;
  finishNow();
}

std::int64_t Animator::idleUpdates(double step, std::int64_t limit) const {
  if (!playing_) return limit;
  double length = -1.0;
  for (const auto& state : states_)
    if (state.name == current_) length = state.length;
  if (length < 0.0) return 0;
  double elapsed = elapsed_;
  // Adds step by step as Update does, so both round alike. With length 0.5 and step 0.1 from zero
  // it returns 4, leaving the fifth frame to a real Update that fires the event.
  for (std::int64_t i = 1; i <= limit; ++i) {
    elapsed += step;
    if (elapsed + 1e-9 >= length) return i - 1;
  }
  return limit;
}

void Animator::skipUpdates(std::int64_t frames, double step) {
  if (!playing_) return;
  for (std::int64_t i = 0; i < frames; ++i) elapsed_ += step;
}

void Animator::finishNow() {
  if (!playing_) return;
  // Cleared before the handler runs, so a Play inside the handler stays in effect.
  playing_ = false;
  State* state = find(current_);
  if (!state) return;
  elapsed_ = state->length;
  if (auto onEnd = state->onEnd) onEnd();  // copy: the handler may replace the states
}

}  // namespace quorvana
