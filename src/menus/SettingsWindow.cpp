/*
 * Connects the settings toggles to the stored preferences. Start first brings each toggle to its
 * stored state and only then attaches the listeners that write changes back, some with an
 * immediate side effect on sound or notifications. applySoundSetting applies the stored sound
 * choice without needing the window.
 */
#include "menus/SettingsWindow.h"

#include <functional>

#include "platform/core/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/Notifications.h"
#include "platform/services/Prefs.h"
#include "platform/ui/Toggle.h"
#include "state/StaticStrings.h"

namespace quorvana {
namespace {

Toggle* toggleOf(const ObjectHandle& handle) {
  GameObject* object = handle.get();
  return object ? object->GetComponent<Toggle>() : nullptr;
}

}  // namespace

void applySoundSetting(World& world) {
  // A key never written reads as 0, so sound is on by default.
  world.single<AudioJournal>().muted = prefs(world).GetInt(StaticStrings::SoundsKey, 0) != 0;
}

void SettingsWindowController::Start() {
  struct Switch {
    ObjectHandle handle;
    const char* key;
    // Extra work after the value is stored; left empty for switches that only need storing.
    std::function<void(World&, bool on)> also;
  };
  const Switch switches[] = {
      {Sounds, StaticStrings::SoundsKey, [](World& w, bool on) { w.single<AudioJournal>().muted = !on; }},
      {Notifications, StaticStrings::NotificationsKey,
       [](World& w, bool on) {
         if (on) return;
         // The wheel's reminder (id 1) is scheduled only while this key holds 0.
         w.log().write("Clear notifications!");
         if (auto scheduler = services(w).notifications) scheduler->cancel(1);
       }},
      {Vibrations, StaticStrings::VibrationsKey, nullptr},
      {FriendsRequests, StaticStrings::FriendsRequestesKey, nullptr},
      {PrivateRoomRequests, StaticStrings::PrivateRoomKey, nullptr},
  };
  Prefs& stored = prefs(world());
  for (const Switch& s : switches)
    if (Toggle* toggle = toggleOf(s.handle)) {
      // Old listeners go before setIsOn, so restoring a stored value cannot trigger them and write
      // to the preferences.
      toggle->onValueChanged.clear();
      // Only a stored 1 moves the toggle; with any other value it keeps the state it already has.
      if (stored.GetInt(s.key, 0) == 1) toggle->setIsOn(false);
    }
  World* home = &world();
  if (Toggle* toggle = toggleOf(WatchingPrivate)) {
    toggle->onValueChanged.clear();
    // Stored directly, not inverted like the others: 1 means on, and a missing key reads as 0,
    // which is off.
    toggle->setIsOn(stored.GetInt(StaticStrings::AllowWatchingKey, 0) == 1);
    toggle->onValueChanged.push_back([home](bool on) {
      Prefs& local = prefs(*home);
      local.SetInt(StaticStrings::AllowWatchingKey, on ? 1 : 0);
      local.Save();
    });
  }
  for (const Switch& s : switches)
    if (Toggle* toggle = toggleOf(s.handle)) {
      const std::string key = s.key;
      auto also = s.also;
      // The listener outlives Start and its local switches array, so it holds its own copies of
      // the key and the extra action. Switching off stores 1, switching on stores 0, saved at
      // once.
      toggle->onValueChanged.push_back([home, key, also](bool on) {
        Prefs& local = prefs(*home);
        local.SetInt(key, on ? 0 : 1);
        local.Save();
        // Calling an empty std::function would throw, and three of the switches have none.
        if (also) also(*home, on);
      });
    }
}

}  // namespace quorvana
