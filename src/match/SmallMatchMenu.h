#pragma once
// The match's small menu, opened by the screen's menu button: a friend request to the room's
// other player and the way out of the match.
//
// The request goes to the first other player of the room (the one opponent of a two-player
// room). With nobody else in the room (computer opponents only) the menu acts as offline: the
// friend button is hidden and the menu shrinks to its leave button.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace quorvana {

class World;

// The room name (account id) of the first player of this device's room other than its own;
// empty out of a room or alone in it.
std::string firstOtherRoomPlayer(World& world);

// The menu's buttons, on the menu's panel.
class AddFriendButton : public Component {
 public:
  static constexpr const char* kShowState = "ShowMenuAnimation";
  static constexpr const char* kHideState = "hideMenuAnimation";
  // The menu's height once it holds the leave button only.
  static constexpr float kHeightWithoutFriend = 260.0f;

  ObjectHandle menuObject;  // the small menu: shown by showMenu, hidden at the end of its hide animation

  void AddFriend();
  void showMenu();
  void hideMenu();
  void LeaveGame();
};

// Runs when the small menu is first shown: hides the friend button where there is nobody to ask
// (offline, computer opponents only) or the other player is a friend already.
class CheckIfPlayerIsFriend : public Component {
 public:
  ObjectHandle AddFriendButton;  // the friend button's object
  ObjectHandle mainObject;       // the small menu

  void Start() override;
};

// Hides the registry's friend button and shrinks the registry's small menu to its leave button.
void dropMenuFriendButton(World& world);

}  // namespace quorvana
