#pragma once
// The turn-timer ring of one board corner. While shown and not paused it empties over
// GameManager::playerTime seconds; below a quarter it starts the warning tick once per run.
// Empty, it tells the registry (stopTimer) and, on the local player's ring only, ends the
// local turn through the match controller. Hiding the ring refills it.
#include <vector>

#include "platform/core/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/ui/Image.h"

namespace quorvana {

class UpdatePlayerTimer : public Cloneable<UpdatePlayerTimer> {
 public:
  float playerTime = 0.0f;
  ObjectHandle timerObject;  // not used
  Ref<Image> timer;          // the ring's own picture
  bool timeSoundsStarted = false;
  std::vector<Ref<AudioSource>> audioSources;  // entry 0: the warning tick
  ObjectHandle GUIController;                   // carries the match controller
  bool myTimer = false;                         // only the ring at corner 0, the local player's
  bool paused = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // The ring's warning and its end are the only moments its Update acts on anything.
  std::int64_t idleUpdates(double step, std::int64_t limit) const override;
  void skipUpdates(std::int64_t frames, double step) override;

  // One frame of the clock.
  void updateClock();
  void Pause();
  void restartTimer();
  // The ring shows `fraction` (0-1) of its time left (a match taken up mid-turn).
  void setFill(float fraction);

  float fill() const;
  // One frame's emptying from `fill` of a ring that empties in `seconds`.
  static float emptied(float fill, double step, float seconds);

 private:
  void stopTick();
};

}  // namespace quorvana
