#pragma once
// The fortune wheel screen: a free spin once its timer has run out, or a paid spin for
// `TurnCost` coins. The server draws the sector, charges the paid spin, pays the prize and
// enforces the free interval; the screen asks it and turns `Circle` for 4 s with a smooth start
// and stop onto the sector it answered, whose RewardCallback then runs (normally RewardCoins,
// which shows the server's prize).
//
// The free-spin timer runs on a UTC clock of its own ("LastFreeTurnUtcTicks"), so a change of
// the local clock (time zone, summer time) gives no spin; a clock set back before the last
// spin restarts one interval from now rather than locking the wheel; and the remaining time is
// counted whole (days included), never from its hours/minutes/seconds parts alone. No spin
// starts while one runs: a free spin that falls due during a paid one is offered after it.
// The device's local notification `kFreeTurnNotificationId` calls the player back when the
// free spin falls due (unless notifications are switched off in the settings).
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/BackendService.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace quorvana {

struct FortuneWheelSector {
  ObjectHandle ValueTextObject;
  std::string RewardValue = "100";
  int Probability = 100;
  std::function<void()> RewardCallback;
};

class FortuneWheelManager : public Cloneable<FortuneWheelManager> {
 public:
  static constexpr const char* LAST_FREE_TURN_TIME_NAME = "LastFreeTurnTimeTicks";  // local ticks, for the record
  static constexpr const char* LAST_FREE_TURN_UTC_NAME = "LastFreeTurnUtcTicks";    // the timer's own input
  static constexpr double kSpinSeconds = 4.0;
  static constexpr int kFreeTurnNotificationId = 1;

  ObjectHandle FreeTurnIndicator, TimeToFreeTurnIndicator;
  Ref<Text> timeToFreeText;
  Ref<Button> PaidTurnButton, FreeTurnButton;
  ObjectHandle Circle;
  Ref<Text> DeltaCoinsText, CurrentCoinsText;
  ObjectHandle NextTurnTimerWrapper;
  Ref<Text> NextFreeTurnTimerText;
  int TurnCost = 300;
  std::vector<FortuneWheelSector> Sectors;
  int TimerMaxHours = 0, TimerMaxMinutes = 0, TimerMaxSeconds = 10;
  bool IsPaidTurnEnabled = true;
  bool IsFreeTurnEnabled = true;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;

  void TurnWheelButtonClick();
  void TurnWheelForFree() { TurnWheel(true); }
  void TurnWheelForCoins() { TurnWheel(false); }
  // Asks the server for a spin; the wheel turns when it answers (a refusal is only logged).
  void TurnWheel(bool isFree);
  void RewardCoins(int amount);
  void SetNextFreeTime();
  void UpdateFreeTurnTimer();
  void ShowTurnButtons();
  void ShowFreeTurnButton();
  void ShowPaidTurnButton();
  void EnableFreeTurnButton() { EnableButton(FreeTurnButton.get()); }
  void DisableFreeTurnButton() { DisableButton(FreeTurnButton.get()); }
  void EnablePaidTurnButton() { EnableButton(PaidTurnButton.get()); }
  void DisablePaidTurnButton() { DisableButton(PaidTurnButton.get()); }
  static void EnableButton(Button* button);
  static void DisableButton(Button* button);
  void ResetTimer();
  // Every frame: the counter follows the player's balance wherever it changed (a purchase, a
  // reward, the server's balance), animated as a spin's change is.
  void FollowCoins();

  // Sector of a weight draw r (1 to total weight - 1): the first whose running sum reaches r.
  static int sectorForDraw(const std::vector<FortuneWheelSector>& sectors, int r);
  // The countdown text of whole remaining seconds: "HH:MM:SS", hours not wrapped at a day.
  static std::string countdownText(long long seconds);

  bool isSpinning() const { return _isStarted; }
  bool awaitingSpin() const { return _awaitingSpin; }
  bool isFreeTurnAvailable() const { return _isFreeTurnAvailable; }
  int finalSectorIndex() const { return _finalSector; }
  float finalAngle() const { return _finalAngle; }
  float startAngle() const { return _startAngle; }

 private:
  long long intervalTicks() const;
  void startSpin(bool isFree, const WheelSpin& spin);
  int playerCoins() const;
  void showDelta(const std::string& text);
  void HideCoinsDelta();
  void UpdateCoinsAmount();

  bool _isStarted = false;
  float _finalAngle = 0, _startAngle = 0;
  float _currentLerpRotationTime = 0;
  int _currentCoinsAmount = 1000, _previousCoinsAmount = 0;
  int _timerRemainingHours = 0, _timerRemainingMinutes = 0, _timerRemainingSeconds = 0;
  long long _nextFreeTurnUtc = 0;
  bool _isFreeTurnAvailable = false;
  int _finalSector = -1;
  bool _awaitingSpin = false;
  int _spinPrize = -1;  // the prize the server booked for the running spin
  std::uint64_t hideDeltaRoutine_ = 0, coinsRoutine_ = 0;
};

}  // namespace quorvana
