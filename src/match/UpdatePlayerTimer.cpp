#include "match/UpdatePlayerTimer.h"

#include <algorithm>
#include <functional>
#include <vector>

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
    if (auto* controller = gui->GetComponent<GameGUIController>()) controller->ringRanOut();
}

void UpdatePlayerTimer::setFill(float fraction) {
  if (Image* image = timer.get()) image->fillAmount = std::clamp(fraction, 0.0f, 1.0f);
}

float UpdatePlayerTimer::emptied(float fill, double step, float seconds) {
  if (seconds <= 0.0f) return 0.0f;
  return std::clamp(fill - static_cast<float>(step) / seconds, 0.0f, 1.0f);
}

namespace {

// A ring's fills frame after frame from full, for one frame step and ring time, down to empty.
// Each fill follows from the one before alone, so a fill found here is followed by the next
// entries: the event clock reads how many frames to the warning and the end instead of
// emptying the ring frame by frame.
struct Emptying {
  double step = 0.0;
  float seconds = 0.0f;
  std::vector<float> fills;       // strictly decreasing, ending on 0
  std::int64_t warningAt = 0;     // first entry below a quarter
};

const Emptying& emptyingFor(double step, float seconds) {
  thread_local Emptying table;
  if (table.fills.empty() || table.step != step || table.seconds != seconds) {
    table = Emptying{step, seconds, {1.0f}, -1};
    while (table.fills.back() > 0.0f && table.fills.size() < 10'000'000) {
      const float next = UpdatePlayerTimer::emptied(table.fills.back(), step, seconds);
      if (next >= table.fills.back()) break;  // cannot empty at this step
      table.fills.push_back(next);
    }
    for (std::size_t i = 0; i < table.fills.size(); ++i)
      if (table.fills[i] < 0.25f) {
        table.warningAt = static_cast<std::int64_t>(i);
        break;
      }
  }
  return table;
}

// The entry of `fill` in the table, or -1 (a fill the window's uneven frames made).
std::int64_t entryOf(const Emptying& table, float fill) {
  const auto it = std::lower_bound(table.fills.begin(), table.fills.end(), fill, std::greater<float>());
  return it != table.fills.end() && *it == fill ? static_cast<std::int64_t>(it - table.fills.begin()) : -1;
}

}  // namespace

std::int64_t UpdatePlayerTimer::idleUpdates(double step, std::int64_t limit) const {
  const Image* image = timer.get();
  if (paused || !image) return limit;
  const float seconds = GameManager::Instance(world()).playerTime;
  const Emptying& table = emptyingFor(step, seconds);
  const std::int64_t at = entryOf(table, image->fillAmount);
  if (at >= 0 && table.fills.back() <= 0.0f && table.warningAt >= 0) {
    const std::int64_t end = static_cast<std::int64_t>(table.fills.size()) - 1;
    const std::int64_t event = timeSoundsStarted ? end : std::max(table.warningAt, at + 1);
    return std::clamp<std::int64_t>(std::max(event, at + 1) - at - 1, 0, limit);
  }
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
  const Emptying& table = emptyingFor(step, playerTime);
  if (const std::int64_t at = entryOf(table, image->fillAmount); at >= 0 && table.fills.back() <= 0.0f) {
    const auto last = static_cast<std::int64_t>(table.fills.size()) - 1;
    image->fillAmount = table.fills[static_cast<std::size_t>(std::min(at + frames, last))];
    return;
  }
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
