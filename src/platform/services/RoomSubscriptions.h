#pragma once
// The subscriptions of a RoomService client (events, players entering, players leaving) and
// their delivery. A handler may subscribe or unsubscribe (itself included) while it runs: one
// removed then is not called for the rest of that notice.
#include <algorithm>
#include <vector>

#include "platform/services/RoomService.h"

namespace quorvana {

class RoomSubscriptions {
 public:
  int subscribeEvents(RoomService::EventHandler handler) { return add(Kind::Event, std::move(handler), nullptr); }
  int subscribePlayerEntered(RoomService::PlayerHandler handler) { return add(Kind::Entered, nullptr, std::move(handler)); }
  int subscribePlayerLeft(RoomService::PlayerHandler handler) { return add(Kind::Left, nullptr, std::move(handler)); }
  void unsubscribe(int id) {
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
  }

  void event(int code, const EventContent& content, int senderActor) {
    forEach(Kind::Event, [&](const Entry& e) { e.onEvent(code, content, senderActor); });
  }
  void playerEntered(const RoomPlayer& player) {
    forEach(Kind::Entered, [&](const Entry& e) { e.onPlayer(player); });
  }
  void playerLeft(const RoomPlayer& player) {
    forEach(Kind::Left, [&](const Entry& e) { e.onPlayer(player); });
  }

 private:
  enum class Kind { Event, Entered, Left };
  struct Entry {
    int id;
    Kind kind;
    RoomService::EventHandler onEvent;
    RoomService::PlayerHandler onPlayer;
  };

  int add(Kind kind, RoomService::EventHandler onEvent, RoomService::PlayerHandler onPlayer) {
    entries_.push_back({next_, kind, std::move(onEvent), std::move(onPlayer)});
    return next_++;
  }

  template <class Call>
  void forEach(Kind kind, Call&& call) {
    std::vector<int> ids;
    for (const auto& e : entries_)
      if (e.kind == kind) ids.push_back(e.id);
    for (int id : ids) {
      auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
      if (it == entries_.end()) continue;
      const Entry copy = *it;  // the handler may change the list under it
      if (copy.onEvent || copy.onPlayer) call(copy);
    }
  }

  std::vector<Entry> entries_;
  int next_ = 1;
};

}  // namespace quorvana
