/*
 * Keeps a label in step with the room's "wc" property by listening to the room connection. Start()
 * registers and shows the count already there, later changes arrive through
 * onRoomPropertiesChanged(), and OnDestroy() unregisters. Without a RoomConnection, Start() leaves
 * the label as it is.
 */
#include "match/WatchersLabel.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomService.h"
#include "platform/ui/Text.h"

namespace quorvana {

std::string WatchersLabel::textFor(int watchers) { return watchers > 0 ? std::to_string(watchers) + " watching" : std::string(); }

void WatchersLabel::Start() {
  auto rooms = services(world()).rooms;
  auto* connection = dynamic_cast<RoomConnection*>(rooms.get());
  if (!connection) return;
  rooms_ = rooms;
  connection->addListener(this);
  show(connection->roomProperties());
}

void WatchersLabel::OnDestroy() {
  // The lock fails once the service is gone, and then there is no listener list left to leave.
  if (auto rooms = rooms_.lock())
    if (auto* connection = dynamic_cast<RoomConnection*>(rooms.get())) connection->removeListener(this);
  rooms_.reset();
}

void WatchersLabel::onRoomPropertiesChanged(const RoomState& room) { show(room.customProperties); }

void WatchersLabel::show(const RoomProperties& properties) {
  int watchers = 0;
  // A missing property, or one that is not an int32, counts as 0 and hides the label.
  if (auto it = properties.find("wc"); it != properties.end())
    if (const auto* count = std::get_if<std::int32_t>(&it->second)) watchers = *count;
  GameObject* object = label.get();
  if (!object) return;
  object->SetActive(watchers > 0);
  GameObject* caption = object->findChild("Label");
  if (auto* text = caption ? caption->GetComponent<Text>() : nullptr) text->text = textFor(watchers);
}

}  // namespace quorvana
