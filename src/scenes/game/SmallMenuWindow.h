#pragma once
// The match screen's menu button (top left, clear of the board, the prizes and the frames) and
// the small menu it opens: a window over a dimmed screen with the friend request and LEAVE.
#include "platform/core/Handle.h"

namespace quorvana {

class World;
class GameObject;

struct SmallMenuObjects {
  ObjectHandle menuButton;    // "MatchMenuButton", with the AddFriendButton component
  ObjectHandle menu;          // "SmallMenu", the dimmed layer the animations show and hide
  ObjectHandle window;        // its window: the registry's `smallMenu`
  ObjectHandle friendButton;  // "MenuAddFriendButton": the registry's `friendButtonMenu`
  ObjectHandle leaveButton;   // "MenuLeaveButton"
};

inline constexpr double kSmallMenuAnimationSeconds = 0.2;

SmallMenuObjects buildSmallMenu(World& world, GameObject& root);

}  // namespace quorvana
