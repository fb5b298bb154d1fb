#pragma once
// The settings window's five switches. Each is stored under its "Enable..." key inverted: 1
// when switched off, 0 when on; a key holding 1 shows its switch off when the window starts.
#include "platform/core/Component.h"

namespace quorvana {

class SettingsWindowController : public Component {
 public:
  // Objects carrying a Toggle.
  ObjectHandle Sounds, Vibrations, Notifications, FriendsRequests, PrivateRoomRequests;
  ObjectHandle WatchingPrivate;  // friends may watch the private matches this device hosts (off unless chosen)

  void Start() override;
};

// Sound is off while "EnableSounds" holds a non-zero value (the menu's start applies it).
void applySoundSetting(World& world);

}  // namespace quorvana
