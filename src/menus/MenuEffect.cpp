/*
 * Makes a picture pulse between two opacities without per-frame work. Start hides it and schedules
 * start after a random delay; start registers an animator state whose callback runs cycle, and
 * cycle plays that state again, so the loop keeps itself going.
 */
#include "menus/MenuEffect.h"

#include "platform/core/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"

namespace quorvana {

void MenuEffect::Start() {
  if (Image* image = picture.get()) image->gameObject().SetActive(false);
  Invoke("start", random().range(0.0f, 1.0f), [this] { start(); });
}

void MenuEffect::start() {
  if (Image* image = picture.get()) image->gameObject().SetActive(true);
  speed = random().range(0.1f, 0.3f);
  auto* animator = gameObject().GetComponent<Animator>();
  if (!animator) animator = &gameObject().AddComponent<Animator>();
  Ref<MenuEffect> self(this);
  // A speed of 0.1 gives a 10 s state, 0.3 about 3.3 s. The callback goes through a Ref, so it
  // does nothing once the effect is gone.
  animator->addState(kState, 1.0 / speed, [self] {
    if (MenuEffect* effect = self.get()) effect->cycle();
  });
  animator->Play(kState);
}

void MenuEffect::cycle() {
  bright_ = !bright_;
  if (Image* image = picture.get()) image->color.a = bright_ ? 0.9f : 0.35f;
  if (auto* animator = gameObject().GetComponent<Animator>()) animator->Play(kState);
}

}  // namespace quorvana
