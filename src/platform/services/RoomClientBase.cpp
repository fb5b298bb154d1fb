/*
 * Runs the connection state machine behind a room client. The begin calls move the state forward
 * before a request goes out; the calls for the service's answers check the message against the
 * present state, update the room or lobby, and only then notify, so a callback sees the new state
 * and can start the next request. Connection, lobby and property news goes to listeners_, while
 * events and players entering or leaving go to subscriptions_.
 */
#include "platform/services/RoomClientBase.h"

#include <algorithm>

namespace quorvana {

namespace {
constexpr int kMinEventCode = 0;
constexpr int kMaxEventCode = 199;
constexpr std::size_t kMaxEventText = 8192;  // the service refuses longer texts
}  // namespace

// Forgets what belongs to one connection. The settings, player name, listeners and subscriptions
// stay, so callers need not register again after reconnecting.
void RoomClientBase::clear() {
  pending_.reset();
  quietLobbyList_ = false;
  room_ = {};
  lobby_.clear();
}

// ---------------------------------------------------------------- before a request

bool RoomClientBase::beginConnect(const RoomConnectSettings& settings) {
  if (state_ != RoomConnectionState::Disconnected) return false;
  if (settings.appVersion.empty() || settings.playerName.empty() || settings.username.empty() || settings.token.empty()) {
    return false;
  }
  settings_ = settings;
  playerName_ = settings.playerName;
  clear();
  state_ = RoomConnectionState::Connecting;
  // Makes a notice still posted by endedByClient for the previous connection recognisable as
  // stale.
  ++connectionCount_;
  return true;
}

bool RoomClientBase::beginRoomRequest(RoomRequest request) {
  if (state_ != RoomConnectionState::AtMaster && state_ != RoomConnectionState::InLobby) return false;
  // Must be saved before state_ is overwritten: refused() returns to this state, and joined() uses
  // it to decide whether onLeftLobby is due.
  requestedFrom_ = state_;
  pending_ = request;
  state_ = RoomConnectionState::Joining;
  return true;
}

bool RoomClientBase::beginLeave() {
  if (state_ != RoomConnectionState::InRoom) return false;
  state_ = RoomConnectionState::Leaving;
  return true;
}

bool RoomClientBase::canRaise(int code, const EventContent& content) const {
  if (state_ != RoomConnectionState::InRoom || code < kMinEventCode || code > kMaxEventCode) return false;
  // Null when the content is not a text, so the length limit is skipped. The limit counts bytes
  // and is inclusive: 8192 passes, 8193 does not.
  const auto* text = std::get_if<std::string>(&content);
  return !text || text->size() <= kMaxEventText;
}

// ---------------------------------------------------------------- the service said

bool RoomClientBase::reachMaster() {
  if (state_ != RoomConnectionState::Connecting) return false;
  state_ = RoomConnectionState::AtMaster;
  return true;
}

void RoomClientBase::announceMaster() {
  listeners_.notify([](RoomConnectionListener& l) { l.onConnectedToMaster(); });
}

bool RoomClientBase::lobbyJoined(std::vector<LobbyRoom> rooms) {
  if (state_ != RoomConnectionState::AtMaster && state_ != RoomConnectionState::InLobby) return false;
  // A quiet list suppresses onJoinedLobby only while still InLobby; coming from AtMaster it is a
  // real entry and is announced. The flag is used up by one list either way.
  const bool announce = !quietLobbyList_ || state_ == RoomConnectionState::AtMaster;
  quietLobbyList_ = false;
  state_ = RoomConnectionState::InLobby;
  lobby_ = std::move(rooms);
  if (announce) listeners_.notify([](RoomConnectionListener& l) { l.onJoinedLobby(); });
  listeners_.notify([this](RoomConnectionListener& l) { l.onRoomListUpdate(lobby_); });
  return true;
}

void RoomClientBase::lobbyChanged(std::vector<LobbyRoom> changed, const std::vector<std::string>& removed) {
  if (state_ != RoomConnectionState::InLobby) return;  // a late update for a lobby already left
  // Removals go first, so a name in both lists ends up present, moved to the end. A known room is
  // replaced in place and a new one appended, which keeps the list in order of arrival.
  for (const auto& name : removed) std::erase_if(lobby_, [&](const LobbyRoom& r) { return r.name == name; });
  for (auto& room : changed) {
    auto it = std::find_if(lobby_.begin(), lobby_.end(), [&](const LobbyRoom& r) { return r.name == room.name; });
    if (it != lobby_.end()) {
      *it = std::move(room);
    } else {
      lobby_.push_back(std::move(room));
    }
  }
  listeners_.notify([this](RoomConnectionListener& l) { l.onRoomListUpdate(lobby_); });
}

void RoomClientBase::heldMatch(const std::string& room) {
  listeners_.notify([&room](RoomConnectionListener& l) { l.onHeldMatch(room); });
}

void RoomClientBase::lobbyLeft() {
  if (state_ != RoomConnectionState::InLobby) return;
  state_ = RoomConnectionState::AtMaster;
  lobby_.clear();
  listeners_.notify([](RoomConnectionListener& l) { l.onLeftLobby(); });
}

bool RoomClientBase::joined(RoomState room, bool created) {
  if (state_ != RoomConnectionState::Joining) return false;
  const bool fromLobby = requestedFrom_ == RoomConnectionState::InLobby;
  pending_.reset();
  lobby_.clear();
  room_ = std::move(room);
  state_ = RoomConnectionState::InRoom;
  // Entering a room from the lobby also ends the lobby stay, so that is told first, then creation,
  // then joining.
  if (fromLobby) listeners_.notify([](RoomConnectionListener& l) { l.onLeftLobby(); });
  if (created) listeners_.notify([this](RoomConnectionListener& l) { l.onCreatedRoom(room_); });
  listeners_.notify([this](RoomConnectionListener& l) { l.onJoinedRoom(room_); });
  return true;
}

bool RoomClientBase::left() {
  // InRoom is accepted as well as Leaving, so the service can end the stay without a beginLeave().
  if (!roomNoticesApply()) return false;
  room_ = {};
  state_ = RoomConnectionState::AtMaster;
  listeners_.notify([](RoomConnectionListener& l) { l.onLeftRoom(); });
  listeners_.notify([](RoomConnectionListener& l) { l.onConnectedToMaster(); });
  return true;
}

void RoomClientBase::playerEntered(const RoomPlayer& player) {
  if (!roomNoticesApply()) return;
  room_.players.push_back(player);
  subscriptions_.playerEntered(player);
}

void RoomClientBase::playerLeft(const RoomPlayer& player) {
  if (!roomNoticesApply()) return;
  std::erase_if(room_.players, [&](const RoomPlayer& p) { return p.actorNumber == player.actorNumber; });
  subscriptions_.playerLeft(player);
}

void RoomClientBase::masterChanged(int masterActorNumber) {
  if (!roomNoticesApply()) return;
  room_.masterActorNumber = masterActorNumber;
  // If the new master is not among the known players, listeners still get a player carrying the
  // actor number.
  RoomPlayer master{{}, masterActorNumber};
  for (const auto& p : room_.players)
    if (p.actorNumber == masterActorNumber) master = p;
  listeners_.notify([&](RoomConnectionListener& l) { l.onMasterClientSwitched(master); });
}

void RoomClientBase::propertiesChanged(RoomProperties changed, std::optional<bool> isOpen, std::optional<bool> isVisible,
                                       std::optional<int> maxPlayers) {
  if (!roomNoticesApply()) return;
  for (auto& [key, value] : changed) {
    // A none value deletes its key: with {a: 1, b: 2} held, a change of {a: none, b: 3} leaves {b:
    // 3}. Keys not mentioned keep their value, as do the flags and maximum when their optional is
    // empty.
    if (std::holds_alternative<std::monostate>(value)) {
      room_.customProperties.erase(key);
    } else {
      room_.customProperties.insert_or_assign(key, std::move(value));
    }
  }
  if (isOpen) room_.isOpen = *isOpen;
  if (isVisible) room_.isVisible = *isVisible;
  if (maxPlayers) room_.maxPlayers = *maxPlayers;
  listeners_.notify([this](RoomConnectionListener& l) { l.onRoomPropertiesChanged(room_); });
}

void RoomClientBase::event(int code, const EventContent& content, int senderActor) {
  if (!roomNoticesApply()) return;
  subscriptions_.event(code, content, senderActor);
}

bool RoomClientBase::refused(RoomRequest request, const RoomFailure& failure, const std::function<void(bool)>& restore) {
  // The refusal must also name the pending request: a refused Create while a Join is on its way
  // changes nothing.
  if (state_ != RoomConnectionState::Joining || pending_ != request) return false;
  pending_.reset();
  state_ = requestedFrom_;
  // Runs after the state is back but before listeners hear of the failure, so the client's own
  // lobby request precedes whatever they start in response.
  if (restore) restore(state_ == RoomConnectionState::InLobby);
  listeners_.notify([&](RoomConnectionListener& l) {
    switch (request) {
      case RoomRequest::Create: return l.onCreateRoomFailed(failure);
      case RoomRequest::Join: return l.onJoinRoomFailed(failure);
      case RoomRequest::JoinRandom:
      case RoomRequest::JoinRandomOrCreate: return l.onJoinRandomFailed(failure);
    }
  });
  return true;
}

void RoomClientBase::ended(const RoomDisconnect& cause) {
  if (state_ == RoomConnectionState::Disconnected) return;
  // Set before notifying, so a listener may connect again from onDisconnected, and a second end of
  // the same connection is ignored.
  state_ = RoomConnectionState::Disconnected;
  clear();
  listeners_.notify([&](RoomConnectionListener& l) { l.onDisconnected(cause); });
}

void RoomClientBase::endedByClient(const std::function<void(std::function<void()>)>& post) {
  if (state_ == RoomConnectionState::Disconnected) return;
  state_ = RoomConnectionState::Disconnected;
  clear();
  post([this, connection = connectionCount_] {
    // The state alone is not enough. If the client disconnects at count 1, connects again (count
    // 2) and that attempt fails before this runs, the state is Disconnected once more, but 1
    // differs from 2 and the old notice is dropped.
    if (state_ != RoomConnectionState::Disconnected || connection != connectionCount_) return;
    const RoomDisconnect cause{RoomDisconnectCause::ClientDisconnect, "disconnected by the client"};
    listeners_.notify([&](RoomConnectionListener& l) { l.onDisconnected(cause); });
  });
}

}  // namespace quorvana
