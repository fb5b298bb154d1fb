#pragma once
// The private room code dialog, from the private part of the configuration screen: the player
// types the eight-digit code a friend shares, the room is looked up in the lobby's list, its
// stake taken, the coins checked, the stake reported to the wallet and the room joined; the
// configuration screen's start step then shows the matchmaking screen. A code that finds no
// room (or a room whose stake is not one of the offered ones) changes nothing and shows the
// not-found dialog.
#include <string>

#include "platform/core/Component.h"

namespace quorvana {

class EnterPrivateCodeDialogController : public Component {
 public:
  static constexpr std::size_t kCodeLength = 8;
  ObjectHandle inputField;  // carries the Text typed into
  ObjectHandle confirmationText, joinButton, GameConfiguration, failedDialog;

  void OnEnable() override;
  void Update() override;
  void onValueChanged();
  void JoinByRoomID();

 private:
  std::string seen_;
};

}  // namespace quorvana
