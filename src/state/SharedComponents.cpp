/*
 * Start-up work of three components: keep one copy of an object per world, start looping music,
 * and let the room owner signal the room.
 */
#include "state/SharedComponents.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomService.h"
#include "state/GameManager.h"
#include "state/NetEventCode.h"

namespace quorvana {
namespace {
// Stored through World::single, so each world tracks its own first copy.
struct DdolInstance {
  Ref<DDOL> instance;
};
}  // namespace

Ref<DDOL>& DDOL::instance() { return World::current().single<DdolInstance>().instance; }

void DDOL::Awake() {
  Ref<DDOL>& first = world().single<DdolInstance>().instance;
  // The handle is weak, so once the first copy is gone a later one takes its place.
  if (!first) {
    first = Ref<DDOL>(this);
    world().dontDestroyOnLoad(gameObject());
  } else if (first.get() != this) {
    world().destroy(gameObject());
  }
}

void SoundManager::Awake() {
  audioSource = gameObject().GetComponent<AudioSource>();
  if (!audioSource) audioSource = &gameObject().AddComponent<AudioSource>();
  audioSource->clip = backgroundClip;
  audioSource->loop = true;
  audioSource->Play();
}

void GameInitScript::Awake() {
  if (!GameManager::Instance(world()).roomOwner) return;
  if (auto rooms = services(world()).rooms) rooms->raiseEvent(kGameInitEventCode, EventContent{});
}

}  // namespace quorvana
