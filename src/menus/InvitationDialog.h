#pragma once
// The menu's private-room invitation dialog. An invitation changes nothing until the player
// accepts it: the sender, stake and room code stay in the dialog, and rejecting only hides it.
// Accepting takes the stake (one of the offered stakes only), makes the game private, leaves a
// room the player waits in and joins the invited room once back at the master server.
#include <string>

#include "online/OnlineScreens.h"
#include "platform/core/Component.h"
#include "platform/ui/Text.h"

namespace quorvana {

class ChatPresenceListener : public Component, public InvitationView {
 public:
  Ref<Text> text, payoutCoinsText;
  ObjectHandle dialogWindow;  // what shows and hides (the scene's animation states)
  ObjectHandle okButton, rejectButton, acceptButton;
  std::string senderID, senderName, roomName, type;
  int stake = 0;
  bool leftRoom = false, Joined = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void showInvitationDialog(const PrivateInvitation& invitation) override;
  // "accepted" from the accept button; anything else (reject) only hides the dialog.
  void hideDialog(const std::string& answer);
  void JoinRoom(const std::string& answer);
  bool shown() const;
};

}  // namespace quorvana
