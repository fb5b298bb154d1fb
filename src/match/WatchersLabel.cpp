#include "match/WatchersLabel.h"

#include <string>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "platform/services/RoomConnection.h"
#include "platform/ui/Text.h"

namespace quorvana {

std::string WatchersLabel::textFor(int watchers) { return watchers > 0 ? std::to_string(watchers) + " watching" : std::string(); }

void WatchersLabel::Update() {
  int watchers = 0;
  if (auto* room = dynamic_cast<RoomConnection*>(services(world()).rooms.get())) {
    const auto& properties = room->roomProperties();
    if (auto it = properties.find("wc"); it != properties.end())
      if (const auto* count = std::get_if<std::int32_t>(&it->second)) watchers = *count;
  }
  if (watchers == shown_) return;
  shown_ = watchers;
  GameObject* object = label.get();
  if (!object) return;
  object->SetActive(watchers > 0);
  GameObject* caption = object->findChild("Label");
  if (auto* text = caption ? caption->GetComponent<Text>() : nullptr) text->text = textFor(watchers);
}

}  // namespace quorvana
