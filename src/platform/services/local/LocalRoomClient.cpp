#include "platform/services/local/LocalRoomClient.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/services/local/LocalRoomHubState.h"

namespace quorvana {

namespace rooms = server::rooms;

namespace {
constexpr int kEvents = 0;
constexpr int kEntered = 1;
constexpr int kLeft = 2;
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

LocalRoomClient::LocalRoomClient(std::shared_ptr<LocalRoomHub::State> hub, World& world, rooms::PeerId peer,
                                 std::string name)
    : hub_(std::move(hub)), world_(world), peer_(peer), name_(std::move(name)) {}

LocalRoomClient::~LocalRoomClient() { disconnect(); }

void LocalRoomClient::disconnect() {
  if (!connected_) return;
  connected_ = false;
  hub_->clients.erase(peer_);
  rooms::Outbox out;
  hub_->registry.disconnect(peer_, out);
  hub_->dispatch(out);
}

LocalRoomClient::RoomError LocalRoomClient::finish(RoomError error, const rooms::Outbox& out) {
  hub_->dispatch(out);
  return error;
}

// ---------------------------------------------------------------- requests

bool LocalRoomClient::raiseEvent(int code, const EventContent& content) {
  if (!connected_) return false;
  rooms::Outbox out;
  return finish(hub_->registry.raiseEvent(peer_, code, content, out), out) == RoomError::None;
}

bool LocalRoomClient::leaveRoom() {
  if (!connected_) return false;
  rooms::Outbox out;
  return finish(hub_->registry.leaveRoom(peer_, out), out) == RoomError::None;
}

LocalRoomClient::RoomError LocalRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  if (!connected_) return RoomError::NotFound;
  rooms::Outbox out;
  return finish(hub_->registry.createRoom(peer_, name, options, out), out);
}

LocalRoomClient::RoomError LocalRoomClient::joinRoom(const std::string& name) {
  if (!connected_) return RoomError::NotFound;
  rooms::Outbox out;
  return finish(hub_->registry.joinRoom(peer_, name, out), out);
}

LocalRoomClient::RoomError LocalRoomClient::joinRandom(const Properties& expected, int maxPlayers) {
  if (!connected_) return RoomError::NotFound;
  rooms::Outbox out;
  return finish(hub_->registry.joinRandom(peer_, expected, maxPlayers, out), out);
}

std::vector<RoomPlayer> LocalRoomClient::players() const {
  std::vector<RoomPlayer> out;
  out.reserve(room_.players.size());
  for (const auto& p : room_.players) out.push_back(RoomPlayer{p.name, p.actorNumber});
  return out;
}

// ---------------------------------------------------------------- subscriptions

int LocalRoomClient::subscribeEvents(EventHandler handler) {
  subscriptions_.push_back({nextSubscription_, kEvents, std::move(handler), nullptr});
  return nextSubscription_++;
}

int LocalRoomClient::subscribePlayerEntered(PlayerHandler handler) {
  subscriptions_.push_back({nextSubscription_, kEntered, nullptr, std::move(handler)});
  return nextSubscription_++;
}

int LocalRoomClient::subscribePlayerLeft(PlayerHandler handler) {
  subscriptions_.push_back({nextSubscription_, kLeft, nullptr, std::move(handler)});
  return nextSubscription_++;
}

void LocalRoomClient::unsubscribe(int id) {
  std::erase_if(subscriptions_, [id](const Subscription& s) { return s.id == id; });
}

// ---------------------------------------------------------------- inbox

void LocalRoomClient::holdIncoming() { held_ = true; }

void LocalRoomClient::releaseIncoming() {
  held_ = false;
  // Whatever was held is due now, even an entry that was also delayed: release means "now".
  for (auto& pending : inbox_) pending.due = std::min(pending.due, world_.time());
  schedulePump();
}

void LocalRoomClient::delayNextEvent(int code, double seconds) { delayNext_[code] += seconds; }

void LocalRoomClient::enqueue(rooms::RoomNotice notice) {
  double due = world_.time();
  if (const auto* event = std::get_if<rooms::EventRaised>(&notice)) {
    auto it = delayNext_.find(event->code);
    if (it != delayNext_.end()) {
      due += it->second;
      delayNext_.erase(it);
    }
  }
  inbox_.push_back({std::move(notice), due});
  schedulePump();
}

void LocalRoomClient::schedulePump() {
  if (pumpScheduled_ || held_ || inbox_.empty()) return;
  pumpScheduled_ = true;
  std::weak_ptr<LocalRoomClient> weak = weak_from_this();
  world_.post([weak] {
    if (auto self = weak.lock()) self->pump();
  });
}

void LocalRoomClient::pump() {
  pumpScheduled_ = false;
  // Only what was waiting when this frame began: a notice caused by a handler below (leaving
  // the room, say) arrives at the next frame, as it would over the network.
  std::size_t budget = inbox_.size();
  while (budget > 0 && !held_ && !inbox_.empty() && inbox_.front().due <= world_.time() + kTimeEpsilon) {
    --budget;
    rooms::RoomNotice notice = std::move(inbox_.front().notice);
    inbox_.pop_front();
    apply(notice);
  }
  schedulePump();
}

void LocalRoomClient::forEachSubscriber(int kind, const std::function<void(const Subscription&)>& call) {
  // A handler may unsubscribe others (or itself) while this runs: call only those still there.
  std::vector<int> ids;
  for (const auto& s : subscriptions_)
    if (s.kind == kind) ids.push_back(s.id);
  for (int id : ids) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [id](const Subscription& s) { return s.id == id; });
    if (it == subscriptions_.end()) continue;
    const Subscription copy = *it;  // the handler may change the list
    call(copy);
  }
}

void LocalRoomClient::notifyPlayer(int kind, const RoomPlayer& player) {
  forEachSubscriber(kind, [&](const Subscription& s) { s.onPlayer(player); });
}

void LocalRoomClient::apply(const rooms::RoomNotice& notice) {
  if (const auto* joined = std::get_if<rooms::JoinedRoom>(&notice)) {
    room_ = joined->room;
  } else if (std::holds_alternative<rooms::LeftRoom>(notice)) {
    room_ = {};
  } else if (const auto* entered = std::get_if<rooms::PlayerEntered>(&notice)) {
    room_.players.push_back(entered->player);
    notifyPlayer(kEntered, RoomPlayer{entered->player.name, entered->player.actorNumber});
  } else if (const auto* left = std::get_if<rooms::PlayerLeft>(&notice)) {
    const int actor = left->player.actorNumber;
    std::erase_if(room_.players, [actor](const rooms::PlayerInfo& p) { return p.actorNumber == actor; });
    notifyPlayer(kLeft, RoomPlayer{left->player.name, actor});
  } else if (const auto* master = std::get_if<rooms::MasterChanged>(&notice)) {
    room_.masterActorNumber = master->masterActorNumber;
  } else if (const auto* changed = std::get_if<rooms::PropertiesChanged>(&notice)) {
    for (const auto& [key, value] : changed->properties) {
      if (std::holds_alternative<std::monostate>(value)) {
        room_.customProperties.erase(key);
      } else {
        room_.customProperties[key] = value;
      }
    }
    if (changed->isOpen) room_.isOpen = *changed->isOpen;
    if (changed->isVisible) room_.isVisible = *changed->isVisible;
    if (changed->maxPlayers) room_.maxPlayers = *changed->maxPlayers;
  } else if (const auto* event = std::get_if<rooms::EventRaised>(&notice)) {
    forEachSubscriber(kEvents, [&](const Subscription& s) {
      s.onEvent(event->code, event->content, event->senderActorNumber);
    });
  }
  // The lobby's room lists are for the matchmaking screens, which read the lobby themselves.
}

}  // namespace quorvana
