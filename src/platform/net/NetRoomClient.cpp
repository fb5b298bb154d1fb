/*
 * Speaks the room service's JSON messages over a WebSocket and keeps the room and lobby state of
 * its base class in step with them. Text from the socket goes through onText() and handleLine() to
 * a handler in Incoming, which checks the fields and then calls the base class. Requests go the
 * other way: a public method asks the base class whether the state allows it, then sends a
 * message, and the outcome arrives later as another message. A redirect replaces the socket in the
 * middle of a request, with following_ and redirects_ carrying that across. Closing, a refused
 * login and an unusable message all end in endConnection().
 */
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
// Both ends are inclusive: event() accepts code 199 and drops 200.
constexpr int kMaxEventCode = 199;

// A value that is neither a number nor a text is written as null, which readValue() turns back
// into std::monostate.
json valueJson(const RoomValue& value) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  return nullptr;
}

json propertiesJson(const RoomProperties& properties) {
  // Starts as an explicit object so that an empty map is sent as {} and not as null, which
  // readProperties() would refuse.
  json object = json::object();
  for (const auto& [key, value] : properties) object[key] = valueJson(value);
  return object;
}

// Accepts null, text and integers that fit 32 bits; fractions, booleans, arrays and objects are
// refused. On false `out` is left as it was.
bool readValue(const json& value, RoomValue& out) {
  if (value.is_null()) {
    out = std::monostate{};
  } else if (value.is_string()) {
    out = value.get<std::string>();
  } else if (value.is_number_integer()) {
    // The JSON library keeps non-negative integers as unsigned, so these are compared unsigned.
    // Read as signed, 18446744073709551615 would become -1 and pass; here it exceeds 2147483647
    // and is refused.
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

// Stops at the first bad value, when `out` may already hold earlier entries, so callers have to
// discard it on false.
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

// Refuses the whole room if one field or player is bad, or if the name is empty. Players are
// appended, so `out` has to start empty, and on false it may be half filled.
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

// A request is sent on at most this many times; more means servers that disagree on where a
// room lives.
constexpr int kMaxRedirects = 3;

bool redirectUrl(const std::string& url) {
  return (url.rfind("ws://", 0) == 0 || url.rfind("wss://", 0) == 0) && url.size() <= 512 &&
         url.find_first_of(" \t\r\n") == std::string::npos;
}

// Maps the "op" an error message names to the request it answers. "rejoinMatch" counts as a join
// because rejoinMatch() starts it as one; other operations give nullopt.
std::optional<RoomRequest> requestOf(const std::string& op) {
  if (op == "createRoom") return RoomRequest::Create;
  if (op == "joinRoom" || op == "rejoinMatch") return RoomRequest::Join;
  if (op == "joinRandom") return RoomRequest::JoinRandom;
  if (op == "joinRandomOrCreate") return RoomRequest::JoinRandomOrCreate;
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- the server's messages

struct NetRoomClient::Incoming {
  static void authenticated(NetRoomClient& c, const json&) {
    // After follow() the base class already counts as connected and has a request pending, so the
    // new server's greeting is consumed here and connected() is not called again.
    if (c.following_) {
      c.following_ = false;  // the server a redirect named took this client in
      return;
    }
    if (!c.connected()) c.log("Rooms: unexpected authenticated, dropped");
  }

  static void redirect(NetRoomClient& c, const json& message) {
    std::string url, name, op;
    bool seat = false;
    wire::readBool(message, "seat", seat);
    wire::readText(message, "op", op);
    const auto pending = c.pendingRequest();
    // A redirect makes sense only as the answer to a room request; without one there is nothing to
    // carry on at another server.
    if (!pending) return c.log("Rooms: unexpected redirect, dropped");
    if (!wire::readText(message, "url", url) || !wire::readText(message, "name", name) || name.empty() ||
        name.size() > 64 || !redirectUrl(url)) {
      return c.drop("a bad redirect");
    }
    // Redirects one to three are followed; the fourth makes the count 4 and fails the request as
    // NotFound, while the current connection stays open.
    if (++c.redirects_ > kMaxRedirects) {
      c.redirects_ = 0;
      c.log("Rooms: too many redirects for room " + name);
      c.refused(*pending, RoomFailure{"NotFound", "the servers sent this client on too often"});
      return;
    }
    // Passing on whether the request was a rejoin makes the next server get "rejoinMatch" again
    // instead of a plain join.
    c.follow(url, name, seat, op == "rejoinMatch");
  }

  // One bad entry refuses the whole list, so the lobby is not updated from part of a message.
  static bool readListings(const json& array, std::vector<LobbyRoom>& out) {
    if (!array.is_array()) return false;
    for (const auto& entry : array) {
      LobbyRoom room;
      if (!readListing(entry, room)) return false;
      out.push_back(std::move(room));
    }
    return true;
  }

  static void lobbyJoined(NetRoomClient& c, const json& message) {
    auto rooms = message.find("rooms");
    std::vector<LobbyRoom> list;
    if (rooms == message.end() || !readListings(*rooms, list)) return c.log("Rooms: bad lobbyJoined, dropped");
    c.lobbyJoined(std::move(list));
  }

  static void roomListUpdate(NetRoomClient& c, const json& message) {
    auto changed = message.find("changed");
    auto removed = message.find("removed");
    std::vector<LobbyRoom> rooms;
    std::vector<std::string> gone;
    // Both arrays are required, even if empty, and both are read before lobbyChanged() runs, so a
    // bad message leaves the held list untouched.
    if (changed == message.end() || !readListings(*changed, rooms) || removed == message.end() || !wire::readTexts(*removed, gone)) {
      return c.log("Rooms: bad roomListUpdate, dropped");
    }
    c.lobbyChanged(std::move(rooms), gone);
  }

  static void lobbyLeft(NetRoomClient& c, const json&) { c.lobbyLeft(); }

  static void heldMatch(NetRoomClient& c, const json& message) {
    auto name = message.find("name");
    // The name has to be present, but may be null, which is passed on as an empty string; longer
    // than 64 bytes is refused.
    if (name == message.end() || !(name->is_null() || (name->is_string() && name->get_ref<const std::string&>().size() <= 64)))
      return c.log("Rooms: bad heldMatch, dropped");
    c.heldMatch(name->is_null() ? std::string() : name->get<std::string>());
  }

  static void joined(NetRoomClient& c, const json& message) {
    RoomState room;
    bool created = false;
    auto body = message.find("room");
    if (!wire::readBool(message, "created", created) || body == message.end() || !readRoom(*body, room)) {
      // Ends the connection where most handlers just log: the server now counts this client as in
      // a room, and carrying on without its state would leave the two sides disagreeing.
      return c.drop("a bad joined message");
    }
    // The request that was sent on has arrived, so the next one gets the full number of redirects.
    c.redirects_ = 0;
    if (!c.RoomClientBase::joined(std::move(room), created)) c.drop("joined a room without asking");
  }

  static void left(NetRoomClient& c, const json&) {
    if (!c.RoomClientBase::left()) c.log("Rooms: unexpected left, dropped");
  }

  static void playerEntered(NetRoomClient& c, const json& message) {
    RoomPlayer player;
    auto body = message.find("player");
    if (body == message.end() || !readPlayer(*body, player)) return c.log("Rooms: bad playerEntered, dropped");
    c.RoomClientBase::playerEntered(player);
  }

  static void playerLeft(NetRoomClient& c, const json& message) {
    RoomPlayer player;
    auto body = message.find("player");
    if (body == message.end() || !readPlayer(*body, player)) return c.log("Rooms: bad playerLeft, dropped");
    c.RoomClientBase::playerLeft(player);
  }

  static void masterChanged(NetRoomClient& c, const json& message) {
    int master = 0;
    if (!wire::readInt(message, "master", master)) return c.log("Rooms: bad masterChanged, dropped");
    c.RoomClientBase::masterChanged(master);
  }

  static void propertiesChanged(NetRoomClient& c, const json& message) {
    RoomProperties changed;
    auto properties = message.find("properties");
    // Optionals keep a setting the message does not carry apart from one set to false or 0.
    std::optional<bool> open, visible;
    std::optional<int> maxPlayers;
    if (properties == message.end() || !readProperties(*properties, changed) || !wire::readOptionalBool(message, "isOpen", open) ||
        !wire::readOptionalBool(message, "isVisible", visible) || !wire::readOptionalInt(message, "maxPlayers", maxPlayers)) {
      return c.log("Rooms: bad propertiesChanged, dropped");
    }
    c.RoomClientBase::propertiesChanged(std::move(changed), open, visible, maxPlayers);
  }

  static void event(NetRoomClient& c, const json& message) {
    int code = 0;
    int sender = 0;
    RoomValue content;
    auto body = message.find("content");
    // Content may be absent, and is then the default RoomValue, but content of an unsupported kind
    // drops the event.
    if (!wire::readInt(message, "code", code) || code < kMinEventCode || code > kMaxEventCode ||
        !wire::readInt(message, "sender", sender) || (body != message.end() && !readValue(*body, content))) {
      return c.log("Rooms: bad event, dropped");
    }
    c.RoomClientBase::event(code, content, sender);
  }

  // Serves four message types of the table in handleLine(); the type and the whole message as JSON
  // text go on to watched(), with no field checked here.
  static void watch(NetRoomClient& c, const json& message) { c.watched(message.value("type", std::string()), message.dump()); }

  static void error(NetRoomClient& c, const json& message) {
    RoomFailure failure;
    std::string op;
    wire::readText(message, "op", op);
    wire::readText(message, "code", failure.code);
    wire::readText(message, "reason", failure.reason);
    c.log("Rooms: " + (op.empty() ? std::string("request") : op) + " refused: " + failure.code + " " + failure.reason);
    auto request = requestOf(op);
    // After a redirect the join by name answers for the request the game made.
    if (request && c.redirects_ > 0) request = c.pendingRequest();
    // Cleared only after the test above has used it to see whether the error answers a redirected
    // join. For example, a joinRandom sent on as "joinRoom" fails with op "joinRoom", yet has to
    // be reported as JoinRandom.
    c.redirects_ = 0;
    if (op == "watchPlayer") {
      // The server sends a refusal as an ordinary error; "watchRefused" is a type given here so
      // that it reaches the game by the same route as the other watch messages.
      c.watched("watchRefused", message.dump());
    } else if (op == "auth") {
      c.authFailed_ = true;  // the server closes the connection next
    } else if (request) {
      // The callback learns whether the request was made from the lobby; if not, no lobby is asked
      // for again.
      c.refused(*request, failure, [&c](bool fromLobby) {
        // The service may have let go of this client's lobby when the join began; asking
        // again keeps it there either way, and the fresh list replaces the one held.
        if (!fromLobby) return;
        c.expectQuietLobbyList();
        c.socket_->send(R"({"type":"joinLobby"})");
      });
    } else if (op == "leaveRoom") {
      c.RoomClientBase::left();  // the room was gone already
    }
  }
};

// ---------------------------------------------------------------- the client

NetRoomClient::NetRoomClient(NetLoop& loop, World& world, std::string url, std::vector<std::string> more)
    : loop_(loop), world_(world) {
  // The first address is added unconditionally, so urls_ is never empty and the modulo in
  // connect() cannot divide by zero.
  urls_.push_back(std::move(url));
  for (auto& other : more) urls_.push_back(std::move(other));
}

// Defined here, where WebSocketClient is a complete type, as deleting the one in socket_ requires.
NetRoomClient::~NetRoomClient() = default;

void NetRoomClient::log(const std::string& line) const { world_.log().write(line); }

// If the base class refuses, nothing changes; otherwise the marks of an earlier connection are
// cleared before the new socket opens.
bool NetRoomClient::connect(const RoomConnectSettings& settings) {
  if (!beginConnect(settings)) return false;
  authFailed_ = false;
  following_ = false;
  redirects_ = 0;
  // next_ just counts up and is wrapped here: with two addresses, 0, 1, 2 and 3 pick the first,
  // second, first and second.
  openSocket(urls_[next_ % urls_.size()]);
  return true;
}

// Replaces any socket held. The handlers capture `this`, which holds because the client owns the
// socket.
void NetRoomClient::openSocket(const std::string& url, const std::string& first) {
  socket_ = std::make_unique<WebSocketClient>(loop_, world_,
                                              WebSocketClient::Handlers{nullptr,
                                                                        [this](const std::string& text) { onText(text); },
                                                                        [this](const std::string& reason) { onClosed(reason); }});
  // The service names room members by the authenticated user name.
  const auto& s = settings();
  // The login is handed over before `first` and before connect(), so it precedes any request on
  // this connection.
  socket_->send(wire::dump({{"type", "auth"}, {"username", s.username}, {"Token", s.token}, {"appVersion", s.appVersion}}));
  if (!first.empty()) socket_->send(first);
  socket_->connect(url);
}

void NetRoomClient::follow(const std::string& url, const std::string& room, bool seat, bool rejoin) {
  log("Rooms: room " + room + " is on " + url + ", going there");
  // Set before the new socket opens, so that its "authenticated" is taken as part of the redirect.
  following_ = true;
  // The old socket goes (no callback of it arrives after this); the room's server answers the
  // join, or takes the held seat back.
  openSocket(url, rejoin ? wire::dump({{"type", "rejoinMatch"}, {"name", room}})
                         : wire::dump({{"type", "joinRoom"}, {"name", room}, {"seat", seat}}));
}

// Ends the connection on the game's wish. The base class's calls are posted to the world, so they
// run after this method has returned, and the weak pointer drops them if the client is gone by
// then.
void NetRoomClient::disconnect() {
  socket_.reset();  // closes; no callback of the old socket arrives after this
  endedByClient([this](std::function<void()> call) {
    world_.post([alive = std::weak_ptr<bool>(alive_), call = std::move(call)] {
      if (!alive.expired()) call();
    });
  });
}

// The common end of connections that the game did not close. Dropping socket_ also stops onText()
// from handling the remaining lines, and ended() comes last, when the fields are already reset for
// another connect().
void NetRoomClient::endConnection(RoomDisconnectCause cause, const std::string& reason) {
  socket_.reset();
  following_ = false;
  redirects_ = 0;
  // Another server of the lobby may serve the next connection.
  if (cause != RoomDisconnectCause::AuthenticationFailed) ++next_;
  log("Rooms: disconnected: " + reason);
  ended({cause, reason});
}

void NetRoomClient::onClosed(const std::string& reason) {
  RoomDisconnectCause cause = RoomDisconnectCause::ConnectionLost;
  // Tested first because a refused login can close the socket while the state is still Connecting,
  // which would otherwise be reported as ConnectFailed.
  if (authFailed_) {
    cause = RoomDisconnectCause::AuthenticationFailed;
  } else if (connectionState() == RoomConnectionState::Connecting) {
    cause = RoomDisconnectCause::ConnectFailed;
  }
  endConnection(cause, reason);
}

// For messages the client cannot carry on after. It reports ConnectionLost, so the next connect()
// also tries the next address.
void NetRoomClient::drop(const std::string& reason) {
  endConnection(RoomDisconnectCause::ConnectionLost, "the service sent " + reason);
}

void NetRoomClient::onText(const std::string& text) {
  // A handler may end the connection; the rest of the message is then dropped with it.
  wire::forEachLine(text, [this](const std::string& line) { handleLine(line); }, [this] { return socket_ != nullptr; });
}

// Looks the type up in a fixed table. A new server message needs a handler in Incoming and an
// entry here, or it is logged as unknown and dropped.
void NetRoomClient::handleLine(const std::string& line) {
  json message;
  std::string type;
  if (!wire::parseMessage(line, message, type)) {
    return log("Rooms: a message that is not a JSON object with a type, dropped");
  }
  using Handler = void (*)(NetRoomClient&, const json&);
  static const std::pair<const char*, Handler> kHandlers[] = {
      {"authenticated", &Incoming::authenticated}, {"lobbyJoined", &Incoming::lobbyJoined},
      {"roomListUpdate", &Incoming::roomListUpdate}, {"lobbyLeft", &Incoming::lobbyLeft},
      {"joined", &Incoming::joined}, {"left", &Incoming::left},
      {"playerEntered", &Incoming::playerEntered}, {"playerLeft", &Incoming::playerLeft},
      {"masterChanged", &Incoming::masterChanged}, {"propertiesChanged", &Incoming::propertiesChanged},
      {"event", &Incoming::event}, {"error", &Incoming::error}, {"redirect", &Incoming::redirect},
      {"heldMatch", &Incoming::heldMatch},
      {"watching", &Incoming::watch}, {"watchSteps", &Incoming::watch}, {"watchChat", &Incoming::watch},
      {"watchEnded", &Incoming::watch},
  };
  for (const auto& [name, handler] : kHandlers) {
    if (type == name) return handler(*this, message);
  }
  // The type is the server's text and can be of any length, so the log line takes at most 32
  // characters of it.
  log("Rooms: unknown message type " + type.substr(0, 32) + ", dropped");
}

// ---------------------------------------------------------------- requests

bool NetRoomClient::joinLobby() {
  if (!canUseLobby()) return false;
  socket_->send(R"({"type":"joinLobby"})");
  return true;
}

bool NetRoomClient::leaveLobby() {
  if (connectionState() != RoomConnectionState::InLobby) return false;
  socket_->send(R"({"type":"leaveLobby"})");
  return true;
}

// Common path of the five calls that lead into a room. beginRoomRequest() comes before the send,
// so a refused request puts nothing on the wire.
bool NetRoomClient::request(RoomRequest kind, std::string message) {
  if (!beginRoomRequest(kind)) return false;
  socket_->send(std::move(message));
  return true;
}

namespace {
json optionsJson(const RoomOptions& options) {
  return {{"maxPlayers", options.maxPlayers},
          {"isOpen", options.isOpen},
          {"isVisible", options.isVisible},
          {"customProperties", propertiesJson(options.customProperties)},
          {"lobbyKeys", options.lobbyKeys}};
}
}  // namespace

bool NetRoomClient::createRoom(const std::string& name, const RoomOptions& options) {
  json message = {{"type", "createRoom"}, {"options", optionsJson(options)}};
  // An empty name is left out of the message instead of being sent as an empty string.
  if (!name.empty()) message["name"] = name;
  return request(RoomRequest::Create, wire::dump(message));
}

bool NetRoomClient::joinRoom(const std::string& name) {
  return request(RoomRequest::Join, wire::dump({{"type", "joinRoom"}, {"name", name}}));
}

bool NetRoomClient::joinRandomRoom(const RoomProperties& expected, int maxPlayers) {
  // A negative player limit is sent as 0; the same holds in joinRandomOrCreateRoom().
  return request(RoomRequest::JoinRandom,
                 wire::dump({{"type", "joinRandom"}, {"expected", propertiesJson(expected)}, {"maxPlayers", std::max(0, maxPlayers)}}));
}

bool NetRoomClient::joinRandomOrCreateRoom(const RoomProperties& expected, int maxPlayers, const RoomOptions& options) {
  return request(RoomRequest::JoinRandomOrCreate, wire::dump({{"type", "joinRandomOrCreate"},
                                                              {"expected", propertiesJson(expected)},
                                                              {"maxPlayers", std::max(0, maxPlayers)},
                                                              {"options", optionsJson(options)}}));
}

// The answer comes as "heldMatch", whose name, if not empty, is what rejoinMatch() takes.
bool NetRoomClient::findHeldMatch() {
  if (!canUseLobby()) return false;
  socket_->send(R"({"type":"findMatch"})");
  return true;
}

bool NetRoomClient::rejoinMatch(const std::string& name) {
  return request(RoomRequest::Join, wire::dump({{"type", "rejoinMatch"}, {"name", name}}));
}

// An error reply to this counts as having left too, so the client does not stay stuck in a room
// the server no longer has.
bool NetRoomClient::leaveRoom() {
  if (!beginLeave()) return false;
  socket_->send(R"({"type":"leaveRoom"})");
  return true;
}

// Sends just the one setting and changes nothing locally; room settings are updated when
// "propertiesChanged" arrives.
bool NetRoomClient::setRoomOpen(bool open) {
  if (!inRoom()) return false;
  socket_->send(wire::dump({{"type", "setProperties"}, {"isOpen", open}}));
  return true;
}

bool NetRoomClient::setRoomVisible(bool visible) {
  if (!inRoom()) return false;
  socket_->send(wire::dump({{"type", "setProperties"}, {"isVisible", visible}}));
  return true;
}

// A refusal arrives through watched() as "watchRefused", not through the failure path of room
// requests.
bool NetRoomClient::watchPlayer(const std::string& account) {
  if (!canUseLobby()) return false;
  socket_->send(wire::dump({{"type", "watchPlayer"}, {"account", account}}));
  return true;
}

void NetRoomClient::stopWatching() {
  // There is no socket before connect() or after the connection has ended; the call then does
  // nothing.
  if (socket_) socket_->send(R"({"type":"stopWatching"})");
}

bool NetRoomClient::raiseEvent(int code, const EventContent& content) {
  // Code and content are checked before sending; the content then travels as a number, a text or
  // null.
  if (!canRaise(code, content)) return false;
  socket_->send(wire::dump({{"type", "raiseEvent"}, {"code", code}, {"content", valueJson(content)}}));
  return true;
}

}  // namespace quorvana
