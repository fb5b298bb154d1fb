/*
 * Connects a game client to a room registry in the same process while keeping the timing of a
 * network. Requests go straight to the registry, and what it has to tell is sent out through the
 * hub. Notices for this client, from the registry or from itself, wait in inbox_ until pump()
 * passes them to apply(), which calls the base class's handlers. So a request's return value says
 * little about its outcome, which arrives as a later notice. The registered_ flag guards the
 * requests: without a registration they return false.
 */
#include "platform/services/local/LocalRoomClient.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/services/local/LocalRoomHubState.h"

namespace quorvana {

namespace rooms = server::rooms;

namespace {

// Slack for rounding in sums of times, so that a notice due exactly now does not wait another
// round.
constexpr double kTimeEpsilon = 1e-9;

RoomPlayer playerOf(const rooms::PlayerInfo& p) { return RoomPlayer{p.name, p.actorNumber}; }

RoomState stateOf(const rooms::RoomSnapshot& room) {
  RoomState state;
  state.name = room.name;
  state.maxPlayers = room.maxPlayers;
  state.isOpen = room.isOpen;
  state.isVisible = room.isVisible;
  state.customProperties = room.customProperties;
  state.lobbyKeys = room.lobbyKeys;
  for (const auto& p : room.players) state.players.push_back(playerOf(p));
  state.localActorNumber = room.myActorNumber;
  state.masterActorNumber = room.masterActorNumber;
  return state;
}

std::vector<LobbyRoom> listOf(const std::vector<rooms::RoomListing>& listings) {
  std::vector<LobbyRoom> list;
  for (const auto& l : listings) list.push_back(LobbyRoom{l.name, l.playerCount, l.maxPlayers, l.isOpen, l.lobbyProperties});
  return list;
}

RoomFailure failureOf(rooms::RoomError error) {
  return RoomFailure{std::string(rooms::errorCode(error)), std::string(rooms::errorReason(error))};
}

}  // namespace

LocalRoomClient::LocalRoomClient(std::shared_ptr<LocalRoomHub::State> hub, World& world, rooms::PeerId peer)
    : hub_(std::move(hub)), world_(world), peer_(peer) {}

LocalRoomClient::~LocalRoomClient() { disconnect(); }

// The lobby is flushed into the same outbox before dispatch, so lobby news caused by a request
// leaves together with its other notices.
void LocalRoomClient::send(rooms::Outbox& out) {
  hub_->registry.flushLobby(out);
  hub_->dispatch(out);
}

// ---------------------------------------------------------------- requests

bool LocalRoomClient::connect(const RoomConnectSettings& settings) {
  if (!beginConnect(settings)) return false;
  const RoomError error = hub_->registry.connect(peer_, settings.playerName, settings.appVersion);
  if (error != RoomError::None) {
    // The attempt has begun, so a refusal still returns true and reaches the game as an ended
    // connection. False is kept for an attempt that could not start.
    push(Ended{{RoomDisconnectCause::ConnectFailed, "the room logic refused: " + std::string(rooms::errorReason(error))}});
    return true;
  }
  registered_ = true;
  // The hub holds a plain pointer. disconnect(), which the destructor also calls, must take it out
  // again.
  hub_->clients[peer_] = this;
  reachMaster();
  push(MasterReached{});
  return true;
}

// Can be called at any time, also when not connected. The registration and the hub's pointer go
// first, then the registry is told and the others get their notices.
void LocalRoomClient::disconnect() {
  if (registered_) {
    registered_ = false;
    hub_->clients.erase(peer_);
    rooms::Outbox out;
    hub_->registry.disconnect(peer_, out);
    send(out);
  }
  inbox_.clear();  // nothing of a finished connection arrives any more
  // During destruction this pointer is already expired, so the posted call finds no client and
  // does nothing.
  std::weak_ptr<LocalRoomClient> weak = weak_from_this();
  endedByClient([this, weak](std::function<void()> call) {
    world_.post([weak, call = std::move(call)] {
      if (auto self = weak.lock()) call();
    });
  });
}

bool LocalRoomClient::joinLobby() {
  if (!registered_ || !canUseLobby()) return false;
  rooms::Outbox out;
  // Unlike the room requests, a refusal is answered at once with false and leaves no notice
  // behind.
  if (hub_->registry.joinLobby(peer_, out) != RoomError::None) return false;
  send(out);
  return true;
}

bool LocalRoomClient::leaveLobby() {
  if (!registered_ || connectionState() != RoomConnectionState::InLobby) return false;
  hub_->registry.leaveLobby(peer_);
  // The registry call takes no outbox, so the client queues the confirmation for itself.
  push(LobbyLeft{});
  return true;
}

// The common path of the create and join requests. True means the request was made, not that it
// succeeded: a refusal by the registry follows as a Refused notice, queued behind whatever the
// call itself produced.
bool LocalRoomClient::request(RoomRequest kind, const std::function<RoomError(rooms::Outbox&)>& call) {
  if (!registered_ || !beginRoomRequest(kind)) return false;
  rooms::Outbox out;
  const RoomError error = call(out);
  send(out);
  if (error != RoomError::None) push(Refused{kind, failureOf(error)});
  return true;
}

namespace {
rooms::RoomOptions definitionOf(const RoomOptions& options) {
  return {options.maxPlayers, options.isOpen, options.isVisible, options.customProperties, options.lobbyKeys};
}
}  // namespace

bool LocalRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  const rooms::RoomOptions definition = definitionOf(options);
  return request(RoomRequest::Create, [&](rooms::Outbox& out) { return hub_->registry.createRoom(peer_, name, definition, out); });
}

bool LocalRoomClient::joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) {
  const rooms::RoomOptions definition = definitionOf(options);
  return request(RoomRequest::JoinRandomOrCreate, [&](rooms::Outbox& out) {
    // A negative player count is raised to 0 before it reaches the registry, so -1 and 0 ask for
    // the same thing.
    return hub_->registry.joinRandomOrCreate(peer_, expected, std::max(0, maxPlayers), definition, out);
  });
}

bool LocalRoomClient::joinRoom(const std::string& name) {
  return request(RoomRequest::Join, [&](rooms::Outbox& out) { return hub_->registry.joinRoom(peer_, name, out); });
}

bool LocalRoomClient::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
  return request(RoomRequest::JoinRandom,
                 [&](rooms::Outbox& out) { return hub_->registry.joinRandom(peer_, expected, std::max(0, maxPlayers), out); });
}

// Only starts the leaving; the base class's left() runs once the LeftRoom notice comes through the
// inbox.
bool LocalRoomClient::leaveRoom() {
  if (!registered_ || !beginLeave()) return false;
  rooms::Outbox out;
  hub_->registry.leaveRoom(peer_, out);
  send(out);
  return true;
}

// The registry's verdict is returned directly, but the client's own view of the room is not
// touched here. Changes to it come in through propertiesChanged().
bool LocalRoomClient::update(const rooms::RoomUpdate& change) {
  if (!registered_ || !inRoom()) return false;
  rooms::Outbox out;
  const RoomError error = hub_->registry.updateRoom(peer_, change, out);
  send(out);
  return error == RoomError::None;
}

bool LocalRoomClient::setRoomOpen(bool open) {
  rooms::RoomUpdate change;
  change.isOpen = open;
  return update(change);
}

bool LocalRoomClient::setRoomVisible(bool visible) {
  rooms::RoomUpdate change;
  change.isVisible = visible;
  return update(change);
}

bool LocalRoomClient::raiseEvent(int code, const EventContent& content) {
  if (!registered_ || !canRaise(code, content)) return false;
  rooms::Outbox out;
  const RoomError error = hub_->registry.raiseEvent(peer_, code, content, out);
  send(out);
  return error == RoomError::None;
}

// ---------------------------------------------------------------- inbox

void LocalRoomClient::holdIncoming() { held_ = true; }

void LocalRoomClient::releaseIncoming() {
  // Cleared before schedulePump(), which does nothing while notices are held.
  held_ = false;
  // Whatever was held is due now, even an entry that was also delayed: release means "now".
  for (auto& pending : inbox_) pending.due = std::min(pending.due, world_.time());
  schedulePump();
}

// Delays for one code add up until an event uses them: calls with 1.0 and 0.5 hold the next such
// event for 1.5 seconds, and the one after it is not delayed.
void LocalRoomClient::delayNextEvent(int code, double seconds) { delayNext_[code] += seconds; }

// Takes a notice from the registry. Only raised events can be delayed; other kinds are due at
// once.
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

// Takes the client's own notices. They are due at once but still queue behind earlier entries, so
// the order of events is kept.
void LocalRoomClient::push(Notice notice) {
  inbox_.push_back({std::move(notice), world_.time()});
  schedulePump();
}

void LocalRoomClient::schedulePump() {
  // At most one pump is posted at a time. A held inbox posts none, and releaseIncoming() starts it
  // again.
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
  // Only the front entry is tested, so a delayed event holds back everything behind it. If it is
  // due at 12, a notice queued at 10.5 also waits until 12. With three entries at the start and
  // two more added by handlers, this round delivers three at most.
  while (budget > 0 && !held_ && !inbox_.empty() && inbox_.front().due <= world_.time() + kTimeEpsilon) {
    --budget;
    // Taken out of the inbox before it is handled, because a handler may call disconnect(), which
    // clears the inbox.
    Notice notice = std::move(inbox_.front().notice);
    inbox_.pop_front();
    apply(notice);
  }
  // While entries remain, due or not, another pump is posted; this is how a delayed notice gets
  // looked at again.
  schedulePump();
}

// Sorts the registry's notices from those the client queued for itself; the former go on to the
// other overload.
void LocalRoomClient::apply(const Notice& notice) {
  if (const auto* fromRooms = std::get_if<rooms::RoomNotice>(&notice)) {
    apply(*fromRooms);
  } else if (std::holds_alternative<MasterReached>(notice)) {
    announceMaster();
  } else if (std::holds_alternative<LobbyLeft>(notice)) {
    lobbyLeft();
  } else if (const auto* refusal = std::get_if<Refused>(&notice)) {
    refused(refusal->request, refusal->failure);
  } else if (const auto* end = std::get_if<Ended>(&notice)) {
    ended(end->cause);
  }
}

void LocalRoomClient::apply(const rooms::RoomNotice& notice) {
  if (const auto* entered = std::get_if<rooms::JoinedRoom>(&notice)) {
    // The base class answers false when it was not waiting for a room; the notice is then logged
    // and has no further effect here.
    if (!joined(stateOf(entered->room), entered->created)) world_.log().write("Rooms: joined a room without asking, dropped");
  } else if (std::holds_alternative<rooms::LeftRoom>(notice)) {
    left();
  } else if (const auto* came = std::get_if<rooms::PlayerEntered>(&notice)) {
    playerEntered(playerOf(came->player));
  } else if (const auto* went = std::get_if<rooms::PlayerLeft>(&notice)) {
    playerLeft(playerOf(went->player));
  } else if (const auto* master = std::get_if<rooms::MasterChanged>(&notice)) {
    masterChanged(master->masterActorNumber);
  } else if (const auto* changed = std::get_if<rooms::PropertiesChanged>(&notice)) {
    propertiesChanged(changed->properties, changed->isOpen, changed->isVisible, changed->maxPlayers);
  } else if (const auto* raised = std::get_if<rooms::EventRaised>(&notice)) {
    event(raised->code, raised->content, raised->senderActorNumber);
  } else if (const auto* list = std::get_if<rooms::RoomList>(&notice)) {
    // The full list is what confirms joining the lobby; later changes come as updates with the
    // changed and the removed rooms.
    lobbyJoined(listOf(list->rooms));
  } else if (const auto* update = std::get_if<rooms::RoomListUpdate>(&notice)) {
    lobbyChanged(listOf(update->changed), update->removed);
  }
}

}  // namespace quorvana
