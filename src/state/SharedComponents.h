#pragma once
// Four small components of the shared state: the keep-alive holder, the background music and
// the room owner's start-up signal.
#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"

namespace quorvana {

// Keeps the first copy of its object alive across scene loads; later copies destroy themselves.
class DDOL : public Cloneable<DDOL> {
 public:
  // The first copy of this world (the static `instance`; one per device).
  static Ref<DDOL>& instance();
  void Awake() override;
};

// Plays `backgroundClip` in a loop for as long as its object lives.
class SoundManager : public Cloneable<SoundManager> {
 public:
  AudioClip backgroundClip;
  AudioSource* audioSource = nullptr;
  void Awake() override;
};

// On the room owner's device, raises event 198 with no content when created.
class GameInitScript : public Cloneable<GameInitScript> {
 public:
  void Awake() override;
};

}  // namespace quorvana
