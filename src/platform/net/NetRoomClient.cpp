#include "platform/net/NetRoomClient.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/World.h"
#include "platform/net/WebSocketClient.h"
#include "platform/net/WireJson.h"

namespace quorvana {

using nlohmann::json;

namespace {

constexpr int kMinEventCode = 0;
constexpr int kMaxEventCode = 199;
constexpr std::size_t kMaxEventText = 8192;  // the service refuses longer texts

json valueJson(const RoomValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

json propertiesJson(const RoomProperties& properties) {
  json object = json::object();
  for (const auto& [key, value] : properties) object[key] = valueJson(value);
  return object;
}

bool readValue(const json& value, RoomValue& out) {
  if (value.is_null()) {
    out = std::monostate{};
  } else if (value.is_string()) {
    out = value.get<std::string>();
  } else if (value.is_number_integer()) {
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                          : value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
    if (!fits) return false;
    out = static_cast<std::int32_t>(value.get<std::int64_t>());
  } else {
    return false;
  }
  return true;
}

bool readProperties(const json& object, RoomProperties& out) {
  if (!object.is_object()) return false;
  for (const auto& [key, value] : object.items()) {
    RoomValue parsed;
    if (!readValue(value, parsed)) return false;
    out.insert_or_assign(key, std::move(parsed));
  }
  return true;
}

bool readPlayer(const json& object, RoomPlayer& out) {
  return object.is_object() && wire::readInt(object, "actor", out.actorNumber) && wire::readText(object, "name", out.name);
}

bool readListing(const json& object, LobbyRoom& out) {
  auto properties = object.is_object() ? object.find("properties") : object.end();
  return object.is_object() && wire::readText(object, "name", out.name) &&
         wire::readInt(object, "playerCount", out.playerCount) && wire::readInt(object, "maxPlayers", out.maxPlayers) &&
         wire::readBool(object, "isOpen", out.isOpen) && properties != object.end() &&
         readProperties(*properties, out.properties);
}

bool readRoom(const json& object, RoomState& out) {
  if (!object.is_object()) return false;
  auto properties = object.find("customProperties");
  auto keys = object.find("lobbyKeys");
  auto players = object.find("players");
  if (!wire::readText(object, "name", out.name) || out.name.empty() || !wire::readInt(object, "myActor", out.localActorNumber) ||
      !wire::readInt(object, "master", out.masterActorNumber) || !wire::readInt(object, "maxPlayers", out.maxPlayers) ||
      !wire::readBool(object, "isOpen", out.isOpen) || !wire::readBool(object, "isVisible", out.isVisible) ||
      properties == object.end() || !readProperties(*properties, out.customProperties) || keys == object.end() ||
      !wire::readTexts(*keys, out.lobbyKeys) || players == object.end() || !players->is_array()) {
    return false;
  }
  for (const auto& entry : *players) {
    RoomPlayer player;
    if (!readPlayer(entry, player)) return false;
    out.players.push_back(std::move(player));
  }
  return true;
}

bool isJoinOp(const std::string& op) { return op == "createRoom" || op == "joinRoom" || op == "joinRandom"; }

}  // namespace

// ---------------------------------------------------------------- the server's messages

struct NetRoomClient::Incoming {
  static void authenticated(NetRoomClient& c, const json&) {
    if (c.state_ != RoomConnectionState::Connecting) return c.log("Rooms: unexpected authenticated, dropped");
    c.state_ = RoomConnectionState::AtMaster;
    c.listeners_.notify([](RoomConnectionListener& l) { l.onConnectedToMaster(); });
  }

  static void lobbyJoined(NetRoomClient& c, const json& message) {
    auto rooms = message.find("rooms");
    std::vector<LobbyRoom> list;
    if (rooms == message.end() || !rooms->is_array()) return c.log("Rooms: bad lobbyJoined, dropped");
    for (const auto& entry : *rooms) {
      LobbyRoom room;
      if (!readListing(entry, room)) return c.log("Rooms: bad room listing, dropped");
      list.push_back(std::move(room));
    }
    if (c.state_ != RoomConnectionState::AtMaster && c.state_ != RoomConnectionState::InLobby) return;
    const bool announce = !c.quietLobbyRejoin_ || c.state_ == RoomConnectionState::AtMaster;
    c.quietLobbyRejoin_ = false;
    c.state_ = RoomConnectionState::InLobby;
    c.lobby_ = std::move(list);
    if (announce) c.listeners_.notify([](RoomConnectionListener& l) { l.onJoinedLobby(); });
    c.listeners_.notify([&c](RoomConnectionListener& l) { l.onRoomListUpdate(c.lobby_); });
  }

  static void roomListUpdate(NetRoomClient& c, const json& message) {
    auto changed = message.find("changed");
    auto removed = message.find("removed");
    std::vector<LobbyRoom> rooms;
    std::vector<std::string> gone;
    if (changed == message.end() || !changed->is_array() || removed == message.end() || !wire::readTexts(*removed, gone)) {
      return c.log("Rooms: bad roomListUpdate, dropped");
    }
    for (const auto& entry : *changed) {
      LobbyRoom room;
      if (!readListing(entry, room)) return c.log("Rooms: bad room listing, dropped");
      rooms.push_back(std::move(room));
    }
    if (c.state_ != RoomConnectionState::InLobby) return;  // a late update for a lobby already left
    for (const auto& name : gone) std::erase_if(c.lobby_, [&](const LobbyRoom& r) { return r.name == name; });
    for (auto& room : rooms) {
      auto it = std::find_if(c.lobby_.begin(), c.lobby_.end(), [&](const LobbyRoom& r) { return r.name == room.name; });
      if (it != c.lobby_.end()) {
        *it = std::move(room);
      } else {
        c.lobby_.push_back(std::move(room));
      }
    }
    c.listeners_.notify([&c](RoomConnectionListener& l) { l.onRoomListUpdate(c.lobby_); });
  }

  static void lobbyLeft(NetRoomClient& c, const json&) {
    if (c.state_ != RoomConnectionState::InLobby) return;
    c.state_ = RoomConnectionState::AtMaster;
    c.lobby_.clear();
    c.listeners_.notify([](RoomConnectionListener& l) { l.onLeftLobby(); });
  }

  static void joined(NetRoomClient& c, const json& message) {
    RoomState room;
    bool created = false;
    auto body = message.find("room");
    if (!wire::readBool(message, "created", created) || body == message.end() || !readRoom(*body, room)) {
      return c.drop("a bad joined message");
    }
    if (c.state_ != RoomConnectionState::Joining) return c.drop("joined a room without asking");
    const bool fromLobby = c.requestedFrom_ == RoomConnectionState::InLobby;
    c.pendingOp_.clear();
    c.lobby_.clear();
    c.room_ = std::move(room);
    c.state_ = RoomConnectionState::InRoom;
    if (fromLobby) c.listeners_.notify([](RoomConnectionListener& l) { l.onLeftLobby(); });
    if (created) c.listeners_.notify([&c](RoomConnectionListener& l) { l.onCreatedRoom(c.room_); });
    c.listeners_.notify([&c](RoomConnectionListener& l) { l.onJoinedRoom(c.room_); });
  }

  static void left(NetRoomClient& c, const json&) {
    if (c.state_ != RoomConnectionState::Leaving && c.state_ != RoomConnectionState::InRoom) {
      return c.log("Rooms: unexpected left, dropped");
    }
    c.room_ = {};
    c.state_ = RoomConnectionState::AtMaster;
    c.listeners_.notify([](RoomConnectionListener& l) { l.onLeftRoom(); });
    c.listeners_.notify([](RoomConnectionListener& l) { l.onConnectedToMaster(); });
  }

  static bool inRoomNow(const NetRoomClient& c) {
    return c.state_ == RoomConnectionState::InRoom || c.state_ == RoomConnectionState::Leaving;
  }

  static void playerEntered(NetRoomClient& c, const json& message) {
    RoomPlayer player;
    auto body = message.find("player");
    if (body == message.end() || !readPlayer(*body, player)) return c.log("Rooms: bad playerEntered, dropped");
    if (!inRoomNow(c)) return;
    c.room_.players.push_back(player);
    c.subscriptions_.playerEntered(player);
  }

  static void playerLeft(NetRoomClient& c, const json& message) {
    RoomPlayer player;
    auto body = message.find("player");
    if (body == message.end() || !readPlayer(*body, player)) return c.log("Rooms: bad playerLeft, dropped");
    if (!inRoomNow(c)) return;
    std::erase_if(c.room_.players, [&](const RoomPlayer& p) { return p.actorNumber == player.actorNumber; });
    c.subscriptions_.playerLeft(player);
  }

  static void masterChanged(NetRoomClient& c, const json& message) {
    int master = 0;
    if (!wire::readInt(message, "master", master)) return c.log("Rooms: bad masterChanged, dropped");
    if (!inRoomNow(c)) return;
    c.room_.masterActorNumber = master;
    RoomPlayer player{{}, master};
    for (const auto& p : c.room_.players)
      if (p.actorNumber == master) player = p;
    c.listeners_.notify([&](RoomConnectionListener& l) { l.onMasterClientSwitched(player); });
  }

  static void propertiesChanged(NetRoomClient& c, const json& message) {
    RoomProperties changed;
    auto properties = message.find("properties");
    std::optional<bool> open, visible;
    std::optional<int> maxPlayers;
    if (properties == message.end() || !readProperties(*properties, changed) || !wire::readOptionalBool(message, "isOpen", open) ||
        !wire::readOptionalBool(message, "isVisible", visible) || !wire::readOptionalInt(message, "maxPlayers", maxPlayers)) {
      return c.log("Rooms: bad propertiesChanged, dropped");
    }
    if (!inRoomNow(c)) return;
    for (auto& [key, value] : changed) {
      if (std::holds_alternative<std::monostate>(value)) {
        c.room_.customProperties.erase(key);
      } else {
        c.room_.customProperties.insert_or_assign(key, std::move(value));
      }
    }
    if (open) c.room_.isOpen = *open;
    if (visible) c.room_.isVisible = *visible;
    if (maxPlayers) c.room_.maxPlayers = *maxPlayers;
    c.listeners_.notify([&c](RoomConnectionListener& l) { l.onRoomPropertiesChanged(c.room_); });
  }

  static void event(NetRoomClient& c, const json& message) {
    int code = 0;
    int sender = 0;
    RoomValue content;
    auto body = message.find("content");
    if (!wire::readInt(message, "code", code) || code < kMinEventCode || code > kMaxEventCode ||
        !wire::readInt(message, "sender", sender) || (body != message.end() && !readValue(*body, content))) {
      return c.log("Rooms: bad event, dropped");
    }
    if (!inRoomNow(c)) return;
    c.subscriptions_.event(code, content, sender);
  }

  static void error(NetRoomClient& c, const json& message) {
    RoomFailure failure;
    std::string op;
    wire::readText(message, "op", op);
    wire::readText(message, "code", failure.code);
    wire::readText(message, "reason", failure.reason);
    c.log("Rooms: " + (op.empty() ? std::string("request") : op) + " refused: " + failure.code + " " + failure.reason);
    if (op == "auth") {
      c.authFailed_ = true;  // the server closes the connection next
    } else if (isJoinOp(op) && c.state_ == RoomConnectionState::Joining && op == c.pendingOp_) {
      c.roomRefused(op, failure);
    } else if (op == "leaveRoom" && c.state_ == RoomConnectionState::Leaving) {
      left(c, message);  // the room was gone already
    }
  }
};

// ---------------------------------------------------------------- the client

NetRoomClient::NetRoomClient(NetLoop& loop, World& world, std::string url) : loop_(loop), world_(world), url_(std::move(url)) {}

NetRoomClient::~NetRoomClient() = default;

void NetRoomClient::log(const std::string& line) const { world_.log().write(line); }

bool NetRoomClient::connect(const RoomConnectSettings& settings) {
  if (state_ != RoomConnectionState::Disconnected) return false;
  if (settings.appVersion.empty() || settings.playerName.empty() || settings.username.empty() || settings.token.empty()) {
    return false;
  }
  settings_ = settings;
  state_ = RoomConnectionState::Connecting;
  authFailed_ = false;
  pendingOp_.clear();
  quietLobbyRejoin_ = false;
  room_ = {};
  lobby_.clear();
  socket_ = std::make_unique<WebSocketClient>(loop_, world_,
                                              WebSocketClient::Handlers{nullptr,
                                                                        [this](const std::string& text) { onText(text); },
                                                                        [this](const std::string& reason) { onClosed(reason); }});
  // The player name in rooms is the authenticated user name: the service names members by it.
  socket_->send(wire::dump({{"type", "auth"}, {"username", settings.username}, {"Token", settings.token}, {"appVersion", settings.appVersion}}));
  socket_->connect(url_);
  return true;
}

void NetRoomClient::disconnect() {
  if (state_ == RoomConnectionState::Disconnected) return;
  socket_.reset();  // closes; no callback of the old socket arrives after this
  state_ = RoomConnectionState::Disconnected;
  room_ = {};
  lobby_.clear();
  pendingOp_.clear();
  world_.post([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired() || state_ != RoomConnectionState::Disconnected) return;
    const RoomDisconnect cause{RoomDisconnectCause::ClientDisconnect, "disconnected by the client"};
    listeners_.notify([&](RoomConnectionListener& l) { l.onDisconnected(cause); });
  });
}

void NetRoomClient::endConnection(RoomDisconnectCause cause, const std::string& reason) {
  socket_.reset();
  state_ = RoomConnectionState::Disconnected;
  room_ = {};
  lobby_.clear();
  pendingOp_.clear();
  log("Rooms: disconnected: " + reason);
  const RoomDisconnect info{cause, reason};
  listeners_.notify([&](RoomConnectionListener& l) { l.onDisconnected(info); });
}

void NetRoomClient::onClosed(const std::string& reason) {
  if (state_ == RoomConnectionState::Disconnected) return;
  RoomDisconnectCause cause = RoomDisconnectCause::ConnectionLost;
  if (authFailed_) {
    cause = RoomDisconnectCause::AuthenticationFailed;
  } else if (state_ == RoomConnectionState::Connecting) {
    cause = RoomDisconnectCause::ConnectFailed;
  }
  endConnection(cause, reason);
}

void NetRoomClient::drop(const std::string& reason) {
  endConnection(RoomDisconnectCause::ConnectionLost, "the service sent " + reason);
}

void NetRoomClient::onText(const std::string& text) {
  // One message may hold several JSON objects, one per line. A handler may end the
  // connection; the rest of the message is then dropped with it.
  std::size_t start = 0;
  while (start < text.size() && state_ != RoomConnectionState::Disconnected) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) handleLine(text.substr(start, end - start));
    start = end + 1;
  }
}

void NetRoomClient::handleLine(const std::string& line) {
  const json message = json::parse(line, nullptr, /*allow_exceptions=*/false);
  std::string type;
  if (message.is_discarded() || !message.is_object() || !wire::readText(message, "type", type)) {
    return log("Rooms: a message that is not a JSON object with a type, dropped");
  }
  using Handler = void (*)(NetRoomClient&, const json&);
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"authenticated", &Incoming::authenticated}, {"lobbyJoined", &Incoming::lobbyJoined},
      {"roomListUpdate", &Incoming::roomListUpdate}, {"lobbyLeft", &Incoming::lobbyLeft},
      {"joined", &Incoming::joined}, {"left", &Incoming::left},
      {"playerEntered", &Incoming::playerEntered}, {"playerLeft", &Incoming::playerLeft},
      {"masterChanged", &Incoming::masterChanged}, {"propertiesChanged", &Incoming::propertiesChanged},
      {"event", &Incoming::event}, {"error", &Incoming::error},
  };
  for (const auto& [name, handler] : kHandlers) {
    if (type == name) return handler(*this, message);
  }
  log("Rooms: unknown message type " + type.substr(0, 32) + ", dropped");
}

// ---------------------------------------------------------------- requests

bool NetRoomClient::joinLobby() {
  if (state_ != RoomConnectionState::AtMaster) return false;
  quietLobbyRejoin_ = false;
  socket_->send(R"({"type":"joinLobby"})");
  return true;
}

bool NetRoomClient::leaveLobby() {
  if (state_ != RoomConnectionState::InLobby) return false;
  socket_->send(R"({"type":"leaveLobby"})");
  return true;
}

bool NetRoomClient::requestRoom(const std::string& op, std::string message) {
  if (state_ != RoomConnectionState::AtMaster && state_ != RoomConnectionState::InLobby) return false;
  requestedFrom_ = state_;
  pendingOp_ = op;
  state_ = RoomConnectionState::Joining;
  socket_->send(std::move(message));
  return true;
}

void NetRoomClient::roomRefused(const std::string& op, const RoomFailure& failure) {
  pendingOp_.clear();
  state_ = requestedFrom_;
  if (state_ == RoomConnectionState::InLobby) {
    // The service may have taken this client out of the lobby when the join began; asking
    // again keeps it there either way, and the fresh list replaces the one held.
    quietLobbyRejoin_ = true;
    socket_->send(R"({"type":"joinLobby"})");
  }
  listeners_.notify([&](RoomConnectionListener& l) {
    if (op == "createRoom") {
      l.onCreateRoomFailed(failure);
    } else if (op == "joinRoom") {
      l.onJoinRoomFailed(failure);
    } else {
      l.onJoinRandomFailed(failure);
    }
  });
}

bool NetRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  json message = {{"type", "createRoom"},
                  {"options",
                   {{"maxPlayers", options.maxPlayers},
                    {"isOpen", options.isOpen},
                    {"isVisible", options.isVisible},
                    {"customProperties", propertiesJson(options.customProperties)},
                    {"lobbyKeys", options.lobbyKeys}}}};
  if (!name.empty()) message["name"] = name;
  return requestRoom("createRoom", wire::dump(message));
}

bool NetRoomClient::joinRoom(const std::string& name) {
  return requestRoom("joinRoom", wire::dump({{"type", "joinRoom"}, {"name", name}}));
}

bool NetRoomClient::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
  return requestRoom("joinRandom",
                     wire::dump({{"type", "joinRandom"}, {"expected", propertiesJson(expected)}, {"maxPlayers", std::max(0, maxPlayers)}}));
}

bool NetRoomClient::leaveRoom() {
  if (state_ != RoomConnectionState::InRoom) return false;
  state_ = RoomConnectionState::Leaving;
  socket_->send(R"({"type":"leaveRoom"})");
  return true;
}

bool NetRoomClient::setRoomOpen(bool open) {
  if (state_ != RoomConnectionState::InRoom) return false;
  socket_->send(wire::dump({{"type", "setProperties"}, {"isOpen", open}}));
  return true;
}

bool NetRoomClient::setRoomVisible(bool visible) {
  if (state_ != RoomConnectionState::InRoom) return false;
  socket_->send(wire::dump({{"type", "setProperties"}, {"isVisible", visible}}));
  return true;
}

bool NetRoomClient::raiseEvent(int code, const EventContent& content) {
  if (state_ != RoomConnectionState::InRoom || code < kMinEventCode || code > kMaxEventCode) return false;
  if (const auto* text = std::get_if<std::string>(&content); text && text->size() > kMaxEventText) return false;
  socket_->send(wire::dump({{"type", "raiseEvent"}, {"code", code}, {"content", valueJson(content)}}));
  return true;
}

}  // namespace quorvana
