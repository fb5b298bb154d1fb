#include "match/UpdatePlayerTimer.h"

#include <algorithm>

#include "match/GameGUIController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "state/GameManager.h"

namespace quorvana {

void UpdatePlayerTimer::Awake() { timer = gameObject().GetComponent<Image>(); }

void UpdatePlayerTimer::OnEnable() { timer = gameObject().GetComponent<Image>(); }

void UpdatePlayerTimer::OnDisable() {
  if (Image* image = timer.get()) image->fillAmount = 1.0f;
  paused = false;
  timeSoundsStarted = false;
  stopTick();
}

void UpdatePlayerTimer::Update() {
  if (!paused) updateClock();
}

float UpdatePlayerTimer::fill() const {
  const Image* image = timer.get();
  return image ? image->fillAmount : 1.0f;
}

void UpdatePlayerTimer::updateClock() {
  Image* image = timer.get();
  if (!image) return;
  GameManager& registry = GameManager::Instance(world());
  playerTime = registry.playerTime;
  image->fillAmount = emptied(image->fillAmount, world().deltaTime(), playerTime);
  if (image->fillAmount < 0.25f && !timeSoundsStarted) {
    if (!audioSources.empty())
      if (AudioSource* tick = audioSources[0].get()) tick->Play();
    timeSoundsStarted = true;
  }
  if (image->fillAmount > 0.0f) return;
  log().write("TIME 0");
  stopTick();
  registry.stopTimer = true;
  // Only the local player's ring acts, and never on a computer seat's turn (a device that only
  // watches computer players has one at its own corner).
  if (!myTimer || (registry.currentPlayer && registry.currentPlayer->isBot)) return;
  log().write("Timer call finish turn");
  if (GameObject* gui = GUIController.get())
    if (auto* controller = gui->GetComponent<GameGUIController>()) controller->SendFinishTurn();
}

float UpdatePlayerTimer::emptied(float fill, double step, float seconds) {
  if (seconds <= 0.0f) return 0.0f;
  return std::clamp(fill - static_cast<float>(step) / seconds, 0.0f, 1.0f);
}

std::int64_t UpdatePlayerTimer::idleUpdates(double step, std::int64_t limit) const {
  const Image* image = timer.get();
  if (paused || !image) return limit;
  const float seconds = GameManager::Instance(world()).playerTime;
  float fill = image->fillAmount;
  for (std::int64_t i = 1; i <= limit; ++i) {
    fill = emptied(fill, step, seconds);
    if ((fill < 0.25f && !timeSoundsStarted) || fill <= 0.0f) return i - 1;
  }
  return limit;
}

void UpdatePlayerTimer::skipUpdates(std::int64_t frames, double step) {
  Image* image = timer.get();
  if (paused || !image) return;
  playerTime = GameManager::Instance(world()).playerTime;
  for (std::int64_t i = 0; i < frames; ++i) image->fillAmount = emptied(image->fillAmount, step, playerTime);
}

void UpdatePlayerTimer::Pause() {
  paused = true;
  stopTick();
}

void UpdatePlayerTimer::restartTimer() {
  paused = false;
  if (Image* image = timer.get()) image->fillAmount = 1.0f;
  timeSoundsStarted = false;
}

void UpdatePlayerTimer::stopTick() {
  if (!audioSources.empty())
    if (AudioSource* tick = audioSources[0].get()) tick->Stop();
}

}  // namespace quorvana
