#pragma once
// The window that shows a player's statistics when his avatar is tapped (or the local
// player's own, from the profile).
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Picture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "state/MyPlayerData.h"

namespace quorvana {

class PlayerInfoController : public Cloneable<PlayerInfoController> {
 public:
  ObjectHandle window;
  Ref<Image> avatar;
  Ref<Text> playername;
  Ref<Text> TotalEarningsValue, CurrentMoneyValue, GamesWonValue, WinRateValue, TwoPlayerWinsValue,
      FourPlayerWinsValue, GamesPlayedValue;
  Ref<Text> FourPlayerWinsText;
  int index = 0;
  Picture defaultAvatar;
  Ref<Button> addFriendButton, editProfileButton;
  Picture avatarSprite;    // not used
  ObjectHandle EditButton;  // not used

  void Awake() override;

  // Another player's statistics (from the match).
  void ShowPlayerInfo(const Picture& avatarSprite, const std::string& name, const MyPlayerData& data);
  // The local player's for index 0, otherwise player `index` of the registry's seats.
  void ShowPlayerInfo(int index);
  void FillData(const Picture& avatarSprite, const std::string& name, const MyPlayerData& data);

  // "0%" without games or wins, otherwise wins * 100 / played rounded half to even, and "%".
  static std::string winRateText(int wins, int played);
};

}  // namespace quorvana
