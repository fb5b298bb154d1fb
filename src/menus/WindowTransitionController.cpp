/*
 * Scales a pop-up's box between 90% and full size while an animator state of the same length runs
 * beside it. The tween only moves the box; the end of the hide state is what deactivates the
 * screen. Awake registers both states, so it has to run before either is played.
 */
#include "menus/WindowTransitionController.h"

#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

void WindowTransitionController::Awake() {
  auto* animator = gameObject().GetComponent<Animator>();
  if (!animator) animator = &gameObject().AddComponent<Animator>();
  // The callback goes through a Ref, so it does nothing once the controller is gone.
  Ref<WindowTransitionController> self(this);
  animator->addState(kShow, kSeconds);
  animator->addState(kHide, kSeconds, [self] {
    if (WindowTransitionController* t = self.get()) t->HideFinished();
  });
}

void WindowTransitionController::OnEnable() {
  if (auto* animator = gameObject().GetComponent<Animator>()) animator->Play(kShow);
  scaleWindow(0.9f, 1.0f);
}

void WindowTransitionController::HideScreen() {
  if (!gameObject().activeSelf()) return;
  if (auto* animator = gameObject().GetComponent<Animator>()) animator->Play(kHide);
  scaleWindow(1.0f, 0.9f);
}

void WindowTransitionController::HideFinished() {
  gameObject().SetActive(false);
  // The shrink ends at 0.9, so full size is put back while the screen is hidden.
  if (GameObject* box = window.get()) box->localScale = {1.0f, 1.0f, 1.0f};
}

void WindowTransitionController::scaleWindow(float from, float to) {
  GameObject* box = window.get();
  if (!box) return;
  // The tween runs on after this call, so each step looks the box up again through its handle.
  const ObjectHandle handle = box->handle();
  box->localScale = {from, from, 1.0f};
  world().tween(*box, TweenSpec{{from, from}, {to, to}, kSeconds, [handle](Vec2 v) {
                                  if (GameObject* b = handle.get()) b->localScale = {v.x, v.y, 1.0f};
                                }, nullptr});
}

}  // namespace quorvana
