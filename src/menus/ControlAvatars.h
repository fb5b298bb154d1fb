#pragma once
// The matchmaking screen's seat display (registered as the registry's `controlAvatars`): one
// slot per opponent seat that fills as players or computer players join the room and empties
// when they leave, the private room's code and its host's start button, the cancel buttons.
// The online manager drives it; the screen never joins or creates rooms.
//
// The player count is a count of seats: each slot counts once while it holds the player it was
// counted for, so a late or repeated PlayerJoined for a slot counts nothing, and only a counted
// slot lowers the count when it empties.
#include <array>
#include <string>
#include <vector>

#include "platform/core/AudioSource.h"
#include "online/OnlineScreens.h"
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace quorvana {

class ControlAvatars : public Component, public SeatsView {
 public:
  static constexpr int kSeats = 3;
  static constexpr const char* leavegameapi = "/api/leavelevel";

  // ---- fields (scene references)
  Ref<AudioSource> playerJoin, playerLeft;
  ObjectHandle FailedToJoinRoomWindow;
  ObjectHandle CancelButton;
  ObjectHandle startButtonPrivate;  // an object with a Button
  ObjectHandle RoomIDObject;
  Ref<Text> RoomIDText;
  std::vector<ObjectHandle> OppoProgressBar, OppoAvatar, InviteToJoinButtons;
  std::vector<Ref<Image>> OppoAvatarImage;
  std::vector<ObjectHandle> OppoCpuMarks;  // per seat: shown while a computer player holds it
  ObjectHandle cancelGameButton, matchPlayersCanvas, longTimeMessage, messageBubble;
  std::vector<Ref<AudioSource>> audioSources;

  void Awake() override;
  void OnDestroy() override;

  // ---- called by the online manager and the screen's root
  void reset();
  void updateRoomID(const std::string& id) override;
  void setCancelButton() override;
  void PlayerJoined(int index, const std::string& playerId) override;
  void PlayerDisconnected(int index) override;
  void ShowJoinFailed(const std::string& message) override;
  void setStartButtonClickable(bool clickable) override;
  bool startButtonClickable() const;
  // A new room: no slot is counted yet.
  void clearCountedSeats() override { counted_.fill(false); }

  // ---- the screen's buttons
  void CancelWaitingForPlayer();
  void cancelMatching();
  void cancelGameInvoke();
  void StartGamePrivate();
  void ShareCode();
  void hideLongTimeMessage();
  void hideMessageBubble();
  void showLongTimeMessage();

 private:
  bool privateOfMine() const;
  std::array<bool, kSeats> counted_{};
  std::array<std::string, kSeats> countedFor_{};
};

// The registry's matchmaking screen of `world`, when it exists.
ControlAvatars* findControlAvatars(World& world);

}  // namespace quorvana
