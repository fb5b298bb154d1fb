#pragma once
// "2 watching" on the players' screens: how many spectators the server counts for the match
// (the room property "wc", set by the server), hidden while nobody watches. It listens to the
// room's property changes, so it costs no frame.
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/services/RoomConnection.h"

namespace quorvana {

class RoomService;

class WatchersLabel : public Cloneable<WatchersLabel>, public RoomConnectionListener {
 public:
  ObjectHandle label;  // shown while someone watches; its child "Label" holds the text

  void Start() override;
  void OnDestroy() override;
  void onRoomPropertiesChanged(const RoomState& room) override;
  // "1 watching", "2 watching", ...; empty for none.
  static std::string textFor(int watchers);

 private:
  void show(const RoomProperties& properties);
  // The room service may go before the world does (a device's services are let go first).
  std::weak_ptr<RoomService> rooms_;
};

}  // namespace quorvana
