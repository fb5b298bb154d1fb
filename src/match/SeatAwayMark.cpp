/*
 * Shows and hides a seat's two marks and counts the hold down in whole seconds. showReconnecting()
 * sets the end time that Update() and idleUpdates() measure against; hide() clears it, which stops
 * both.
 */
#include "match/SeatAwayMark.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace quorvana {

void SeatAwayMark::showReconnecting(double seconds) {
  until_ = world().time() + std::max(0.0, seconds);
  // No count is below 0, so -1 makes the Update() below write the text.
  shown_ = -1;
  if (GameObject* mark = countdownMark.get()) mark->SetActive(true);
  Update();
}

void SeatAwayMark::showAuto(bool shown) {
  if (GameObject* badge = autoBadge.get()) badge->SetActive(shown);
}

void SeatAwayMark::hide() {
  until_.reset();
  if (GameObject* mark = countdownMark.get()) mark->SetActive(false);
  showAuto(false);
}

void SeatAwayMark::Update() {
  Text* text = countdown.get();
  if (!until_ || !text) return;
  const long long seconds = static_cast<long long>(std::ceil(std::max(0.0, *until_ - world().time())));
  if (seconds == shown_) return;
  shown_ = seconds;
  text->text = "Reconnecting\u2026 " + std::to_string(seconds) + " s";
}

std::int64_t SeatAwayMark::idleUpdates(double step, std::int64_t limit) const {
  if (!until_ || step <= 0.0) return limit;
  const double left = *until_ - world().time();
  if (left <= 0.0) return limit;
  // Until the shown second changes.
  const double toNext = left - std::floor(left);
  // With 41.25 s left and a step of 0.1, 0.25 / 0.1 allows 2 skipped updates.
  return std::clamp<std::int64_t>(static_cast<std::int64_t>(toNext / step), 0, limit);
}

}  // namespace quorvana
