/*
 * Drives the wheel from a click to the prize. TurnWheel asks the server, startSpin turns the
 * answer into a target angle, and Update moves the circle each frame until it runs the sector's
 * callback. _awaitingSpin covers the wait for the answer and _isStarted the turning; together they
 * keep a second spin out. The counter animates from _previousCoinsAmount to _currentCoinsAmount,
 * so the first must hold the old amount when UpdateCoinsAmount starts. The free timer goes through
 * the stored UTC stamp, which SetNextFreeTime reads back to compute _nextFreeTurnUtc.
 */
#include "store/FortuneWheelManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/services/BackendService.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Notifications.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Image.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/StaticStrings.h"
#include "store/StoreAccount.h"
#include "store/WallClock.h"

namespace quorvana {
namespace {

void setActive(const ObjectHandle& handle, bool active) {
  if (GameObject* object = handle.get()) object->SetActive(active);
}

void setText(const Ref<Text>& text, const std::string& value) {
  if (Text* t = text.get()) t->text = value;
}

// Accepts only text that is a number to its end: "123x" stops after 3 of 4 characters and gives
// nothing. stoll throws on empty text and on values out of range; the catch turns both into an
// empty result, which SetNextFreeTime replaces by the current time.
std::optional<long long> readTicks(const std::string& text) {
  try {
    std::size_t used = 0;
    const long long ticks = std::stoll(text, &used);
    if (used == text.size()) return ticks;
  } catch (...) {
  }
  return std::nullopt;
}

}  // namespace

long long FortuneWheelManager::intervalTicks() const {
  return (TimerMaxHours * 3600LL + TimerMaxMinutes * 60LL + TimerMaxSeconds) * WallClock::kTicksPerSecond;
}

int FortuneWheelManager::playerCoins() const { return GameManager::Instance(world()).myPlayerData.GetCoins(); }

void FortuneWheelManager::Awake() {
  log().write("Fortune wheel created");
  // The counter shows the player's balance (when loaded) and then follows the spins.
  if (storeRecordLoaded(world())) _currentCoinsAmount = playerCoins();
  // With equal amounts there is no change to animate. Without a loaded record the counter shows
  // its default of 1000 until FollowCoins sees the balance.
  _previousCoinsAmount = _currentCoinsAmount;
  setText(CurrentCoinsText, std::to_string(_currentCoinsAmount));
  for (const auto& sector : Sectors)
    if (GameObject* label = sector.ValueTextObject.get())
      if (auto* text = label->GetComponent<Text>()) text->text = sector.RewardValue;
  if (!IsFreeTurnEnabled) {
    setActive(NextTurnTimerWrapper, false);
    return;
  }
  Prefs& store = prefs(world());
  // A first-time player waits one full interval.
  if (!store.HasKey(LAST_FREE_TURN_UTC_NAME)) {
    store.SetString(LAST_FREE_TURN_UTC_NAME, std::to_string(WallClock::of(world()).utcTicks()));
    store.Save();
  }
  SetNextFreeTime();
}

void FortuneWheelManager::Start() {
  if (GameObject* indicator = TimeToFreeTurnIndicator.get())
    if (auto* text = indicator->GetComponent<Text>()) timeToFreeText = Ref<Text>(text);
}

void FortuneWheelManager::OnEnable() {
  if (Text* delta = DeltaCoinsText.get()) delta->gameObject().SetActive(false);
  // Opened again: the counter starts from the balance as it is now.
  if (!_isStarted && storeRecordLoaded(world())) {
    _currentCoinsAmount = _previousCoinsAmount = playerCoins();
    setText(CurrentCoinsText, std::to_string(_currentCoinsAmount));
  }
}

void FortuneWheelManager::FollowCoins() {
  // During a spin the counter shows the spin's own change; the balance catches up after it.
  if (_isStarted || !storeRecordLoaded(world())) return;
  const int coins = playerCoins();
  if (coins == _currentCoinsAmount) return;
  _previousCoinsAmount = _currentCoinsAmount;
  _currentCoinsAmount = coins;
  UpdateCoinsAmount();
}

void FortuneWheelManager::SetNextFreeTime() {
  log().write("Next free turn");
  _timerRemainingHours = TimerMaxHours;
  _timerRemainingMinutes = TimerMaxMinutes;
  _timerRemainingSeconds = TimerMaxSeconds;
  Prefs& store = prefs(world());
  const long long now = WallClock::of(world()).utcTicks();
  long long last = readTicks(store.GetString(LAST_FREE_TURN_UTC_NAME)).value_or(now);
  if (last > now) {
    // The clock was set back before the last spin: one interval from now, not a locked wheel.
    log().write("Free turn clock set back; the next free turn is one interval from now");
    last = now;
    store.SetString(LAST_FREE_TURN_UTC_NAME, std::to_string(now));
    store.Save();
  }
  _nextFreeTurnUtc = last + intervalTicks();
  _isFreeTurnAvailable = false;
  auto notifications = services(world()).notifications;
  // Drops the call scheduled earlier before the setting is read, so it goes even when
  // notifications are off. A missing setting reads as 0, which means on.
  if (notifications) notifications->cancel(kFreeTurnNotificationId);
  if (store.GetInt(StaticStrings::NotificationsKey, 0) != 0) {
    log().write("Notification disabled");
    return;
  }
  log().write("Start notification");
  // At the moment the free spin falls due (not a full interval from now, which would call the
  // player late after a restart); nothing when it is due already.
  if (notifications && _nextFreeTurnUtc > now)
    notifications->schedule(kFreeTurnNotificationId, WallClock::toSystemTime(_nextFreeTurnUtc), StaticStrings::notificationTitle,
                            StaticStrings::notificationMessage);
}

std::string FortuneWheelManager::countdownText(long long seconds) {
  char text[32];
  // 90061 seconds give 25:01:01, that is 25 hours, then 1501 % 60 = 1 minute and 1 second.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

void FortuneWheelManager::UpdateFreeTurnTimer() {
  if (_isFreeTurnAvailable) return;
  const long long now = WallClock::of(world()).utcTicks();
  // SetNextFreeTime puts the due time at most one interval ahead, so a longer wait shows that the
  // clock went back. The new stamp is saved as well, so a restart computes the same due time.
  if (_nextFreeTurnUtc - now > intervalTicks()) {
    // Set back while the screen is open: the wait never grows beyond one interval.
    _nextFreeTurnUtc = now + intervalTicks();
    prefs(world()).SetString(LAST_FREE_TURN_UTC_NAME, std::to_string(now));
    prefs(world()).Save();
  }
  const long long remainingTicks = _nextFreeTurnUtc - now;
  if (remainingTicks <= 0) {
    setActive(FreeTurnIndicator, true);
    setActive(TimeToFreeTurnIndicator, false);
    setText(NextFreeTurnTimerText, "Ready!");
    // From now on the early return at the top skips the timer until SetNextFreeTime clears this
    // flag.
    _isFreeTurnAvailable = true;
    return;
  }
  // Rounds up, so the last fraction of a second still reads 00:00:01 and zero is not shown while
  // waiting.
  const long long seconds = (remainingTicks + WallClock::kTicksPerSecond - 1) / WallClock::kTicksPerSecond;
  _timerRemainingHours = static_cast<int>(seconds / 3600);
  _timerRemainingMinutes = static_cast<int>(seconds / 60 % 60);
  _timerRemainingSeconds = static_cast<int>(seconds % 60);
  setActive(FreeTurnIndicator, false);
  setActive(TimeToFreeTurnIndicator, true);
  const std::string text = countdownText(seconds);
  setText(NextFreeTurnTimerText, text);
  setText(timeToFreeText, text);
}

void FortuneWheelManager::EnableButton(Button* button) {
  if (!button) return;
  button->interactable = true;
  if (auto* image = button->gameObject().GetComponent<Image>()) image->color = {1.0f, 1.0f, 1.0f, 1.0f};
}

void FortuneWheelManager::DisableButton(Button* button) {
  if (!button) return;
  button->interactable = false;
  if (auto* image = button->gameObject().GetComponent<Image>()) image->color = {1.0f, 1.0f, 1.0f, 0.5f};
}

void FortuneWheelManager::ShowFreeTurnButton() {
  if (Button* paid = PaidTurnButton.get()) paid->gameObject().SetActive(false);
  if (Button* free = FreeTurnButton.get()) free->gameObject().SetActive(true);
}

void FortuneWheelManager::ShowPaidTurnButton() {
  if (Button* free = FreeTurnButton.get()) free->gameObject().SetActive(false);
  if (Button* paid = PaidTurnButton.get()) paid->gameObject().SetActive(true);
}

void FortuneWheelManager::ShowTurnButtons() {
  // With paid turns switched off the free button stays up during the wait too, but disabled.
  if (_isFreeTurnAvailable || !IsPaidTurnEnabled) {
    ShowFreeTurnButton();
    // A free spin that fell due during a spin is offered once that spin has stopped.
    if (_isFreeTurnAvailable && !_isStarted) EnableFreeTurnButton();
    else DisableFreeTurnButton();
    return;
  }
  ShowPaidTurnButton();
  if (!_isStarted && storeRecordLoaded(world()) && playerCoins() >= TurnCost) EnablePaidTurnButton();
  else DisablePaidTurnButton();
}

void FortuneWheelManager::Update() {
  FollowCoins();
  // Runs before the timer, so a free turn that falls due in this frame gets its button in the next
  // one.
  ShowTurnButtons();
  if (IsFreeTurnEnabled) UpdateFreeTurnTimer();
  if (!_isStarted) return;
  _currentLerpRotationTime += static_cast<float>(world().deltaTime());
  if (_currentLerpRotationTime > kSpinSeconds) {
    _currentLerpRotationTime = static_cast<float>(kSpinSeconds);
    if (GameObject* circle = Circle.get()) circle->rotation = _finalAngle;
    // Cleared before the callback, so code run from it finds the wheel stopped.
    _isStarted = false;
    // Keeps the resting position as the next start without the full turns: 1935 degrees become
    // 135.
    _startAngle = std::fmod(_finalAngle, 360.0f);
    if (_finalSector >= 0 && _finalSector < static_cast<int>(Sectors.size()) && Sectors[_finalSector].RewardCallback)
      Sectors[static_cast<std::size_t>(_finalSector)].RewardCallback();
    HideCoinsDelta();
    return;
  }
  // The factor 0.25 is 1 / kSpinSeconds and must change with it, so that t runs from 0 to 1 over
  // the spin. The polynomial is flat at both ends and reaches the middle at half time: after 2 s t
  // is 0.5, and 0.125 * (0.5 * (3 - 15) + 10) = 0.5.
  float t = _currentLerpRotationTime * 0.25f;
  t = t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
  t = std::clamp(t, 0.0f, 1.0f);
  if (GameObject* circle = Circle.get()) circle->rotation = _startAngle + (_finalAngle - _startAngle) * t;
}

void FortuneWheelManager::TurnWheelButtonClick() {
  if (_isStarted) return;
  // A free turn that is due goes before a paid one. TurnWheel tests neither this flag nor the
  // balance and leaves both to the server.
  if (_isFreeTurnAvailable) {
    TurnWheel(true);
    return;
  }
  if (!IsPaidTurnEnabled || !storeRecordLoaded(world()) || playerCoins() < TurnCost) return;
  TurnWheel(false);
}

// With weights 10, 20 and 70 the running sums are 10, 30 and 100, so r = 10 gives sector 0, r = 11
// gives 1 and r = 31 gives 2. A draw above the total, or an empty list, gives 0.
int FortuneWheelManager::sectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r) {
  int sum = 0;
  for (std::size_t i = 0; i < sectors.size(); ++i) {
    sum += sectors[i].Probability;
    if (r <= sum) return static_cast<int>(i);
  }
  return 0;
}

void FortuneWheelManager::TurnWheel(bool isFree) {
  // An empty sector list stops here because startSpin divides 360 by the number of sectors.
  if (_isStarted || _awaitingSpin || Sectors.empty()) return;
  log().write("turn wheel");
  auto backend = services(world()).backend;
  if (!backend) {
    log().write("Wheel spin refused: no server");
    return;
  }
  // The server draws the sector, charges a paid spin and enforces the free interval; the
  // wheel only turns to what it answered.
  _awaitingSpin = true;
  // The callback holds a handle rather than the bare pointer: the screen may be gone when the
  // answer comes, and the answer is then dropped. The waiting flag is set before the call, so an
  // answer arriving within it can still clear it.
  Ref<FortuneWheelManager> self(this);
  backend->spinWheel(isFree, [self, isFree](BackendResult result, WheelSpin spin) {
    FortuneWheelManager* wheel = self.get();
    if (!wheel) return;
    wheel->_awaitingSpin = false;
    if (!result.ok) {
      wheel->log().write("Wheel spin refused: " + result.error);
      return;
    }
    wheel->startSpin(isFree, spin);
  });
}

void FortuneWheelManager::startSpin(bool isFree, const WheelSpin& spin) {
  _currentLerpRotationTime = 0;
  const int n = static_cast<int>(Sectors.size());
  // Keeps an answer outside the list on a real sector: with 8 sectors, 9 becomes 7.
  _finalSector = std::clamp(spin.sector, 0, n - 1);
  _spinPrize = spin.prize;
  // One step per sector, counted from 1, plus five full turns of 360 degrees: with 8 sectors,
  // sector 2 gives 45 * 3 + 1800 = 1935. The target counts from zero, not from the start angle.
  const float angle = static_cast<float>((360 / n) * (_finalSector + 1));
  _finalAngle = angle + 1800.0f;
  _isStarted = true;
  // Gives the animation its starting amount. RewardCoins raises only _currentCoinsAmount and
  // relies on this one being up to date.
  _previousCoinsAmount = _currentCoinsAmount;
  if (!isFree) {
    _currentCoinsAmount -= spin.price;
    if (storeRecordLoaded(world())) changeStoreCoins(world(), -spin.price);
    showDelta("-" + std::to_string(spin.price));
    HideCoinsDelta();
    UpdateCoinsAmount();
    return;
  }
  // The free spin as the server stamped it (UTC); the record of the local ticks stays here.
  WallClock& clock = WallClock::of(world());
  Prefs& store = prefs(world());
  // Must be stored before SetNextFreeTime runs below, because that reads the stamp back from here.
  store.SetString(LAST_FREE_TURN_UTC_NAME, std::to_string(spin.lastFreeUtcTicks));
  store.SetString(LAST_FREE_TURN_TIME_NAME, std::to_string(clock.localTicks()));
  store.Save();
  MyPlayerData& mine = GameManager::Instance(world()).myPlayerData;
  if (mine.hasKey(MyPlayerData::FortuneWheelLastFreeKey))
    (*mine.data)[MyPlayerData::FortuneWheelLastFreeKey].Value = std::to_string(spin.lastFreeUtcTicks);
  SetNextFreeTime();
}

void FortuneWheelManager::RewardCoins(int amount) {
  // The prize the server booked for this spin, whatever the sector's label says.
  if (_spinPrize >= 0) amount = _spinPrize;
  // The booked prize counts once: -1 means none is booked, so a later call without a new spin uses
  // its own amount.
  _spinPrize = -1;
  _currentCoinsAmount += amount;
  showDelta("+" + std::to_string(amount));
  UpdateCoinsAmount();
  if (storeRecordLoaded(world())) changeStoreCoins(world(), amount);
}

void FortuneWheelManager::showDelta(const std::string& text) {
  if (Text* delta = DeltaCoinsText.get()) {
    delta->text = text;
    delta->gameObject().SetActive(true);
  }
}

void FortuneWheelManager::HideCoinsDelta() {
  // A wait left from an earlier text is stopped, or it would hide the new one too soon. The
  // routine takes the object as a parameter, because parameters are copied into the coroutine
  // while captures would die with the temporary lambda.
  StopCoroutine(hideDeltaRoutine_);
  hideDeltaRoutine_ = StartCoroutine([](FortuneWheelManager* self) -> Routine {
    co_await wait(1.0);
    if (Text* delta = self->DeltaCoinsText.get()) delta->gameObject().SetActive(false);
  }(this));
}

void FortuneWheelManager::UpdateCoinsAmount() {
  StopCoroutine(coinsRoutine_);
  coinsRoutine_ = StartCoroutine([](FortuneWheelManager* self) -> Routine {
    const double started = self->world().time();
    while (self->world().time() - started < 0.5) {
      // Doubling the elapsed time brings t to 1 in half a second: going from 1000 to 700, after
      // 0.25 s t is 0.5 and the counter reads 850.
      const double t = std::min(1.0, 2.0 * (self->world().time() - started));
      const double shown = self->_previousCoinsAmount + (self->_currentCoinsAmount - self->_previousCoinsAmount) * t;
      setText(self->CurrentCoinsText, std::to_string(static_cast<long long>(std::floor(shown))));
      co_await nextFrame();
    }
    self->_previousCoinsAmount = self->_currentCoinsAmount;
    setText(self->CurrentCoinsText, std::to_string(self->_currentCoinsAmount));
  }(this));
}

void FortuneWheelManager::ResetTimer() {
  // Removes the stored stamps only; a countdown under way keeps its _nextFreeTurnUtc. The next
  // Awake with free turns enabled finds no stamp, stores the current time and waits a full
  // interval.
  prefs(world()).DeleteKey(LAST_FREE_TURN_UTC_NAME);
  prefs(world()).DeleteKey(LAST_FREE_TURN_TIME_NAME);
  prefs(world()).Save();
}

}  // namespace quorvana
