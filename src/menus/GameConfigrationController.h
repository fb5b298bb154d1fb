#pragma once
// The game configuration screen: the rule variant (a row of toggles), the stake (minus and
// plus over the stake table) and the start, which checks the coins, reports the stake to the
// wallet and hands over to matchmaking.
#include <array>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/Text.h"
#include "state/Enums.h"

namespace quorvana {

class GameConfigrationController : public Component {
 public:
  Ref<Text> TitleText, bidText;
  ObjectHandle MinusButton, PlusButton, privateRoomJoin;
  // Public games: whether computers fill empty seats after the usual few seconds or only
  // after up to 60 s of waiting for people (kept in the preferences).
  ObjectHandle waitForPeopleButton;
  Ref<Text> waitForPeopleText;
  std::vector<ObjectHandle> Toggles;
  int currentBidIndex = 0;
  const std::array<MyGameMode, 4> modes{MyGameMode::Classic, MyGameMode::Quick, MyGameMode::Master, MyGameMode::Arrow};

  void OnEnable() override;
  void OnDisable() override;

  void IncreaseBid();
  void DecreaseBid();
  void UpdateBid(bool changeBidInGM);
  void ChangeGameMode(bool isActive, MyGameMode mode);
  void startGame();
  void setCreatedProvateRoom();
  void HideThisScreen();
  void toggleWaitForPeople();

 private:
  void showWaitForPeople();
};


}  // namespace quorvana
