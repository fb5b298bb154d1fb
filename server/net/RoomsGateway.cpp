#include "server/net/RoomsGateway.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <mutex>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <nlohmann/json.hpp>

#include "server/net/ClientAuth.h"
#include "server/net/FailedJoinThrottle.h"
#include "server/net/JsonText.h"
#include "server/net/Log.h"
#include "server/net/RoomsWire.h"
#include "server/net/SenderBudget.h"
#include "server/rooms/Room.h"

namespace quorvana::server::net {

namespace asio = boost::asio;
using nlohmann::json;
using namespace quorvana::server::rooms;

namespace {

using Strand = asio::strand<asio::io_context::executor_type>;
using RoomKey = std::pair<std::string, std::string>;  // app version, room name

// A random join tries this many candidates (oldest first) before reporting no match.
constexpr std::size_t kRandomCandidates = 8;

struct RoomHost {
  RoomHost(Strand s, std::string n, const RoomOptions& options, const RoomLimits& limits, std::string version)
      : strand(std::move(s)), room(std::move(n), options, limits), appVersion(std::move(version)) {}

  Strand strand;
  Room room;                 // strand only, like everything below
  std::string appVersion;
  std::vector<std::pair<PeerId, std::shared_ptr<Connection>>> members;
  bool gone = false;  // emptied and removed: late joins find nothing
  std::optional<std::chrono::steady_clock::time_point> matchStarted;

  std::shared_ptr<Connection> member(PeerId peer) const {
    for (const auto& [id, connection] : members) {
      if (id == peer) return connection;
    }
    return nullptr;
  }
};

struct QueuedEvent {
  int code;
  EventContent content;
};

// A joinRandomOrCreate request, kept for another try when a promised seat was lost.
struct SeatSearch {
  Properties expected;
  int maxPlayers = 0;
  RoomOptions options;
  int attempt = 0;
};

// The game's events that start a match in a room (a private and a public start). The room
// service relays them like any other; it only notes them for its log.
constexpr int kMatchStartCodes[] = {171, 174};

bool startsMatch(int code) {
  return std::find(std::begin(kMatchStartCodes), std::end(kMatchStartCodes), code) != std::end(kMatchStartCodes);
}

void logRoomOpened(const RoomHost& host) {
  logLine(LogLevel::Info, "room_created",
          {{"room", host.room.name()}, {"version", host.appVersion}, {"max_players", std::to_string(host.room.listing().maxPlayers)}});
}

// A promised seat can be lost only to a room emptied at that moment or one that holds the
// account already; after this many tries the search reports NoMatch.
constexpr int kSeatAttempts = 3;

// The room is held by another server sharing the lobby: the client goes there and asks again
// by name (docs/protocol.md, "Several servers"). `seat`: a seat was promised for it there.
std::string writeRedirect(std::string_view op, const std::string& name, const std::string& url, bool seat) {
  return json{{"type", "redirect"}, {"op", op}, {"name", name}, {"url", url}, {"seat", seat}}.dump();
}

}  // namespace

struct RoomsGateway::State : std::enable_shared_from_this<RoomsGateway::State> {
  State(asio::io_context& i, const ServerConfig& c, Metrics& m, TokenCheck t, Lobby& l, RoomLimits lim)
      : io(i), config(c), metrics(m), tokens(t), lobby(l), limits(lim), lobbyTimer(asio::make_strand(i)) {}

  asio::io_context& io;
  const ServerConfig& config;
  Metrics& metrics;
  TokenCheck tokens;
  FailedJoinThrottle failedJoinsPerAccount;
  Lobby& lobby;
  RoomLimits limits;

  std::mutex roomsMutex;
  std::map<RoomKey, std::shared_ptr<RoomHost>> rooms;

  // Lobby members by app version. Held while a list or an update is sent, so each member
  // sees its list first and then only newer updates.
  std::mutex lobbyMutex;
  std::map<std::string, std::map<PeerId, std::weak_ptr<Connection>>> lobbyMembers;

  asio::steady_timer lobbyTimer;
  bool stopped = false;

  // Sends each delivery of `out` once serialised to its recipients. `extra` is a connection
  // that just left the room and still gets its own notices. Room strand only.
  void deliver(RoomHost& host, Outbox& out, PeerId extraPeer = 0, const std::shared_ptr<Connection>& extra = {}) {
    for (auto& delivery : out) {
      Frame frame = makeFrame(writeNotice(delivery.notice));
      const bool isEvent = std::holds_alternative<EventRaised>(delivery.notice);
      std::uint64_t sent = 0;
      for (PeerId peer : delivery.recipients) {
        auto connection = peer == extraPeer && extra ? extra : host.member(peer);
        if (!connection) continue;
        connection->send(frame);
        ++sent;
      }
      if (isEvent) metrics.eventsRelayed(sent);
    }
    out.clear();
  }

  // After a join, leave or change: publish the room's state or remove it once empty.
  // `seated`: a join that settles a seat the lobby promised.
  void afterChange(RoomHost& host, bool seated = false) {
    if (!host.room.empty()) {
      if (seated) {
        lobby.publishSeated(host.appVersion, host.room.listing());
      } else {
        lobby.publish(host.appVersion, host.room.listing());
      }
      return;
    }
    host.gone = true;
    if (host.matchStarted) {
      const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *host.matchStarted).count();
      logLine(LogLevel::Info, "match_ended", {{"room", host.room.name()}, {"seconds", std::to_string(static_cast<long long>(seconds))}});
    }
    logLine(LogLevel::Info, "room_closed", {{"room", host.room.name()}, {"version", host.appVersion}});
    {
      std::lock_guard lock(roomsMutex);
      rooms.erase(RoomKey{host.appVersion, host.room.name()});
      metrics.setRooms(static_cast<std::int64_t>(rooms.size()));
    }
    lobby.release(host.appVersion, host.room.name());
  }

  // Promises a seat (Lobby::promiseSeat) and finds its room, building it when the lobby
  // claimed a new one. The rooms' lock is held around both, so a room the lobby lists as
  // promised is always found here. Null when the room is being removed, or is on another
  // server (then `elsewhere` holds the seat, with that server's address).
  std::shared_ptr<RoomHost> promiseSeat(const std::string& version, const SeatSearch& search, bool& created,
                                        Lobby::Seat& elsewhere) {
    const RoomListing fresh = Room("", search.options, limits).listing();
    std::lock_guard lock(roomsMutex);
    auto seat = lobby.promiseSeat(version, search.expected, search.maxPlayers, fresh, generatedRoomName);
    created = seat.created;
    if (seat.name.empty()) return nullptr;
    if (!seat.url.empty()) {
      elsewhere = std::move(seat);
      return nullptr;
    }
    RoomKey key{version, seat.name};
    if (created) {
      auto host = std::make_shared<RoomHost>(asio::make_strand(io), seat.name, search.options, limits, version);
      rooms[key] = host;
      metrics.setRooms(static_cast<std::int64_t>(rooms.size()));
      logRoomOpened(*host);
      return host;
    }
    auto it = rooms.find(key);
    if (it != rooms.end()) return it->second;
    lobby.withdrawSeat(version, seat.name);
    return nullptr;
  }

  std::shared_ptr<RoomHost> findRoom(const std::string& version, const std::string& name) {
    std::lock_guard lock(roomsMutex);
    auto it = rooms.find(RoomKey{version, name});
    return it == rooms.end() ? nullptr : it->second;
  }

  void joinLobby(const std::string& version, PeerId peer, const std::shared_ptr<Connection>& connection) {
    std::lock_guard lock(lobbyMutex);
    lobbyMembers[version][peer] = connection;
    connection->send(makeFrame(writeNotice(RoomList{lobby.list(version)})));
  }

  void leaveLobby(const std::string& version, PeerId peer) {
    std::lock_guard lock(lobbyMutex);
    auto it = lobbyMembers.find(version);
    if (it == lobbyMembers.end()) return;
    it->second.erase(peer);
    if (it->second.empty()) lobbyMembers.erase(it);
  }

  void flushLobby() {
    auto byVersion = updatesByVersion(lobby.takeChanges());
    std::lock_guard lock(lobbyMutex);
    for (auto& [version, update] : byVersion) {
      auto members = lobbyMembers.find(version);
      if (members == lobbyMembers.end()) continue;
      Frame frame = makeFrame(writeNotice(update));
      for (auto& [peer, weak] : members->second) {
        if (auto connection = weak.lock()) connection->send(frame);
      }
    }
  }

  void scheduleLobby() {
    lobbyTimer.expires_after(config.lobbyInterval);
    lobbyTimer.async_wait([self = shared_from_this()](boost::system::error_code ec) {
      if (ec || self->stopped) return;
      self->flushLobby();
      self->scheduleLobby();
    });
  }
};

namespace {

// One connection of the room service. Everything here runs on the connection's strand;
// room work is posted to the room's strand and its answers come back as notices.
class RoomsClient final : public ConnectionHandler {
 public:
  RoomsClient(std::shared_ptr<RoomsGateway::State> state, std::shared_ptr<Connection> connection)
      : state_(std::move(state)), connection_(connection), peer_(connection->id()), budget_(state_->config) {}

  void onMessage(std::string_view text) override {
    forEachLine(text, [&](std::string_view line) {
      if (!budget_.flooding()) handle(line);
    });
    flushEvents();  // the events accepted before a flood was found still go out, in order
    budget_.endOfMessage(connection().get(), state_->metrics);
    // A flooder leaves its room at once, not when its close handshake ends.
    if (budget_.flooding()) leaveAll();
  }

  void onClosed() override {
    closed_ = true;
    leaveAll();
  }

 private:
  std::shared_ptr<Connection> connection() const { return connection_.lock(); }

  void leaveAll() {
    if (inLobby_) state_->leaveLobby(identity_.appVersion, peer_);
    inLobby_ = false;
    if (room_) leaveRoom(std::move(room_), nullptr);
  }

  void reply(std::string text) {
    if (auto c = connection()) c->send(makeFrame(std::move(text)));
  }

  void refuse(std::string_view op, RoomError error) {
    state_->metrics.error(ErrorKind::Refused);
    reply(writeRoomError(op, error));
  }

  // Joins by name guess private-room codes when they fail: past a few a second they pause.
  std::chrono::milliseconds joinPause() {
    return std::max(failedJoins_.wait("connection"), state_->failedJoinsPerAccount.wait(identity_.userName));
  }

  void joinByNameFailed(std::string_view op, RoomError error) {
    const bool connectionPaused = failedJoins_.failed("connection");
    const bool accountPaused = state_->failedJoinsPerAccount.failed(identity_.userName);
    if (connectionPaused || accountPaused) {
      state_->metrics.error(ErrorKind::CodeGuessing);
      logLine(LogLevel::Warn, "room_code_guessing",
              {{"user", identity_.userName}, {"pause_ms", std::to_string(joinPause().count())}});
    }
    refuse(op, error);
  }

  void badMessage(std::string_view op, std::string_view why) {
    state_->metrics.error(ErrorKind::BadMessage);
    reply(writeError(op, "BadMessage", why));
  }

  void handle(std::string_view line) {
    json message = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded() || !message.is_object()) {
      flushEvents();
      badMessage("", "each line must be one JSON object");
      return;
    }
    auto type = message.find("type");
    if (type == message.end() || !type->is_string()) {
      flushEvents();
      badMessage("", "a message needs a text field type");
      return;
    }
    const std::string& op = type->get_ref<const std::string&>();
    if (op == "raiseEvent") {
      if (authenticated_ && !budget_.admit(connection().get(), state_->metrics, op, line.size())) return;
      queueEvent(message);
      return;
    }
    flushEvents();
    if (!authenticated_) {
      authenticate(op, message);
      return;
    }
    if (op == "joinLobby") {
      joinLobby();
    } else if (op == "leaveLobby") {
      if (inLobby_) state_->leaveLobby(identity_.appVersion, peer_);
      inLobby_ = false;
      reply(R"({"type":"lobbyLeft"})");
    } else if (op == "createRoom" || op == "joinRoom" || op == "joinRandom") {
      enter(op, message);
    } else if (op == "joinRandomOrCreate") {
      joinRandomOrCreate(message);
    } else if (op == "leaveRoom") {
      if (!room_) return refuse(op, RoomError::NotInRoom);
      leaveRoom(std::move(room_), connection());
    } else if (op == "setProperties") {
      setProperties(message);
    } else if (op == "auth") {
      badMessage(op, "already authenticated");
    } else {
      badMessage(op, "unknown message type");
    }
  }

  void authenticate(const std::string& op, const json& message) {
    std::string why = "the first message must be auth";
    if (op == "auth" && net::authenticate(message, state_->tokens, "rooms", identity_, why)) {
      authenticated_ = true;
      if (auto c = connection()) c->authenticated();
      json answer = {{"type", "authenticated"}, {"userId", identity_.userName}};
      reply(answer.dump());
      return;
    }
    state_->metrics.error(ErrorKind::AuthFailed);
    logLine(LogLevel::Info, "rooms_auth_failed", {{"conn", std::to_string(peer_)}});
    reply(writeError("auth", "AuthFailed", why));
    if (auto c = connection()) c->close(CloseCode::PolicyViolation, "authentication failed");
  }

  void joinLobby() {
    if (room_ || pending_) return refuse("joinLobby", RoomError::AlreadyInRoom);
    if (auto c = connection()) {
      inLobby_ = true;
      state_->joinLobby(identity_.appVersion, peer_, c);
    }
  }

  // Events of one incoming message are handed to the room in one go.
  void queueEvent(const json& message) {
    if (!authenticated_) return authenticate("raiseEvent", message);  // refused: not an auth
    auto code = message.find("code");
    if (code == message.end() || !code->is_number_integer()) return refuse("raiseEvent", RoomError::BadEventCode);
    auto number = code->get<std::int64_t>();
    if (number < kMinEventCode || number > kMaxEventCode) return refuse("raiseEvent", RoomError::BadEventCode);
    EventContent content;
    if (auto it = message.find("content"); it != message.end() && !readValue(*it, content)) {
      return refuse("raiseEvent", RoomError::BadContent);
    }
    if (validateEvent(static_cast<int>(number), content, state_->limits) != RoomError::None) {
      return refuse("raiseEvent", RoomError::BadContent);
    }
    if (!room_) return refuse("raiseEvent", RoomError::NotInRoom);
    state_->metrics.eventReceived();
    events_.push_back(QueuedEvent{static_cast<int>(number), std::move(content)});
  }

  void flushEvents() {
    if (events_.empty() || !room_) {
      events_.clear();
      return;
    }
    asio::post(room_->strand, [state = state_, host = room_, peer = peer_, events = std::move(events_),
                               arrived = std::chrono::steady_clock::now()]() {
      Outbox out;
      for (const auto& event : events) {
        // Membership is checked by the room: a peer still joining or already gone is refused.
        if (host->room.raiseEvent(peer, event.code, event.content, out) != RoomError::None) continue;
        if (!host->matchStarted && startsMatch(event.code)) {
          host->matchStarted = std::chrono::steady_clock::now();
          logLine(LogLevel::Info, "match_started",
                  {{"room", host->room.name()}, {"players", std::to_string(host->room.playerCount())}});
        }
      }
      state->deliver(*host, out);
      state->metrics.relayLatency().observe(std::chrono::steady_clock::now() - arrived);
    });
    events_.clear();
  }

  void enter(const std::string& op, const json& message) {
    if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
    if (op == "createRoom") {
      RoomOptions options;
      std::string why;
      if (auto it = message.find("options"); it != message.end() && !readOptions(*it, options, why)) {
        return badMessage(op, why);
      }
      std::string name;
      if (auto it = message.find("name"); it != message.end() && !it->is_null()) {
        if (!it->is_string()) return badMessage(op, "name must be a text");
        name = it->get<std::string>();
        if (!validName(name, state_->limits)) return refuse(op, RoomError::BadName);
      }
      if (auto error = validateOptions(options, state_->limits); error != RoomError::None) return refuse(op, error);
      create(std::move(name), options);
    } else if (op == "joinRoom") {
      auto it = message.find("name");
      if (it == message.end() || !it->is_string()) return badMessage(op, "joinRoom needs the text name");
      const std::string& name = it->get_ref<const std::string&>();
      if (const auto pause = joinPause(); pause.count() > 0) {
        state_->metrics.error(ErrorKind::Refused);
        return reply(json{{"type", "error"},
                          {"op", op},
                          {"code", "TooManyAttempts"},
                          {"reason", "too many joins of rooms that do not exist; wait " +
                                         std::to_string(pause.count()) + " ms"},
                          {"retryAfterMs", pause.count()}}
                         .dump());
      }
      if (!validName(name, state_->limits)) return joinByNameFailed(op, RoomError::BadName);
      // Sent here for a seat promised by another server's search: the join settles it.
      auto seat = message.find("seat");
      const bool seated = seat != message.end() && seat->is_boolean() && seat->get<bool>();
      auto host = state_->findRoom(identity_.appVersion, name);
      if (!host) {
        if (auto url = state_->lobby.nodeOf(identity_.appVersion, name); !url.empty()) {
          return redirect(op, name, url, false);
        }
        if (seated) state_->lobby.withdrawSeat(identity_.appVersion, name);
        return joinByNameFailed(op, RoomError::NotFound);
      }
      beginJoin();
      tryJoin(op, {std::move(host)}, 0, seated);
    } else {
      Properties expected;
      std::string why;
      if (auto it = message.find("expected"); it != message.end() && !readProperties(*it, expected, why)) {
        return badMessage(op, why);
      }
      int maxPlayers = 0;
      if (!readMaxPlayers(message, maxPlayers)) return badMessage(op, "maxPlayers must be 0 (any) or a room size");
      // Oldest first: this server's rooms up to the first one another server holds; when that
      // one comes first the client is sent there.
      std::vector<std::shared_ptr<RoomHost>> candidates;
      for (const auto& name : state_->lobby.findRandom(identity_.appVersion, expected, maxPlayers, kRandomCandidates)) {
        if (auto host = state_->findRoom(identity_.appVersion, name)) {
          candidates.push_back(std::move(host));
          continue;
        }
        auto url = state_->lobby.nodeOf(identity_.appVersion, name);
        if (url.empty()) continue;
        if (candidates.empty()) return redirect(op, name, url, false);
        break;
      }
      if (candidates.empty()) return refuse(op, RoomError::NoMatch);
      beginJoin();
      tryJoin(op, std::move(candidates), 0);
    }
  }

  bool readMaxPlayers(const json& message, int& maxPlayers) const {
    auto it = message.find("maxPlayers");
    if (it == message.end()) return true;
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > state_->limits.maxPlayersCap) {
      return false;
    }
    maxPlayers = static_cast<int>(it->get<std::int64_t>());
    return true;
  }

  void joinRandomOrCreate(const json& message) {
    static constexpr std::string_view op = "joinRandomOrCreate";
    if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
    SeatSearch search;
    std::string why;
    if (auto it = message.find("expected"); it != message.end() && !readProperties(*it, search.expected, why)) {
      return badMessage(op, why);
    }
    if (search.expected.size() > state_->limits.maxProperties) return refuse(op, RoomError::BadOptions);
    if (!readMaxPlayers(message, search.maxPlayers)) return badMessage(op, "maxPlayers must be 0 (any) or a room size");
    if (auto it = message.find("options"); it != message.end() && !readOptions(*it, search.options, why)) {
      return badMessage(op, why);
    }
    if (auto error = validateOptions(search.options, state_->limits); error != RoomError::None) return refuse(op, error);
    beginJoin();
    takeSeat(std::move(search));
  }

  // Promises a seat and takes it on the room's strand; a lost seat tries again.
  void takeSeat(SeatSearch search) {
    auto connection = this->connection();
    if (!connection) return;
    bool created = false;
    Lobby::Seat elsewhere;
    auto host = state_->promiseSeat(identity_.appVersion, search, created, elsewhere);
    if (!elsewhere.url.empty()) return redirect("joinRandomOrCreate", elsewhere.name, elsewhere.url, true);
    if (!host) return seatLost(std::move(search));
    asio::post(host->strand, [state = state_, host, connection, created, search = std::move(search), peer = peer_,
                              user = identity_.userName, self = this]() mutable {
      Outbox out;
      RoomError error = host->gone ? RoomError::NotFound : host->room.join(peer, user, out, created);
      if (error == RoomError::None) {
        host->members.emplace_back(peer, connection);
        state->deliver(*host, out);
        state->afterChange(*host, /*seated=*/true);
        connection->post([self, host, connection] { self->entered(host); });
        return;
      }
      state->lobby.withdrawSeat(host->appVersion, host->room.name());
      connection->post([self, search = std::move(search), connection]() mutable {
        if (!self->closed_) self->seatLost(std::move(search));
      });
    });
  }

  void seatLost(SeatSearch search) {
    if (++search.attempt < kSeatAttempts) return takeSeat(std::move(search));
    pending_ = false;
    refuse("joinRandomOrCreate", RoomError::NoMatch);
  }

  // The room is on another server: the client goes there (it leaves this lobby, as a join does).
  void redirect(std::string_view op, const std::string& name, const std::string& url, bool seat) {
    beginJoin();
    pending_ = false;
    reply(writeRedirect(op, name, url, seat));
  }

  void beginJoin() {
    pending_ = true;
    if (inLobby_) state_->leaveLobby(identity_.appVersion, peer_);
    inLobby_ = false;
  }

  void create(std::string name, const RoomOptions& options) {
    if (name.empty()) {
      do name = generatedRoomName();
      while (!state_->lobby.claim(identity_.appVersion, name));
    } else if (!state_->lobby.claim(identity_.appVersion, name)) {
      return refuse("createRoom", RoomError::NameTaken);
    }
    auto host = std::make_shared<RoomHost>(asio::make_strand(state_->io), name, options, state_->limits,
                                           identity_.appVersion);
    {
      std::lock_guard lock(state_->roomsMutex);
      state_->rooms[RoomKey{identity_.appVersion, name}] = host;
      state_->metrics.setRooms(static_cast<std::int64_t>(state_->rooms.size()));
    }
    logRoomOpened(*host);
    beginJoin();
    auto connection = this->connection();
    asio::post(host->strand, [state = state_, host, connection, peer = peer_, user = identity_.userName, self = this]() {
      Outbox out;
      host->room.join(peer, user, out, /*created=*/true);
      host->members.emplace_back(peer, connection);
      state->deliver(*host, out);
      state->afterChange(*host);
      if (connection) connection->post([self, host, connection] { self->entered(host); });
    });
  }

  // Tries candidates[index] on its strand; on refusal goes on with the next one. A join by
  // name has one candidate and reports its own error; a random join reports NoMatch.
  // `seated`: the join settles a seat the lobby promised (kept or given back).
  void tryJoin(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
               bool seated = false) {
    auto host = candidates[index];
    auto connection = this->connection();
    if (!connection) return;
    asio::post(host->strand, [state = state_, host, connection, op = std::move(op), candidates = std::move(candidates),
                              index, seated, peer = peer_, user = identity_.userName, self = this]() mutable {
      Outbox out;
      RoomError error = host->gone ? RoomError::NotFound : host->room.join(peer, user, out);
      if (seated && error != RoomError::None) state->lobby.withdrawSeat(host->appVersion, host->room.name());
      if (error == RoomError::None) {
        host->members.emplace_back(peer, connection);
        state->deliver(*host, out);
        state->afterChange(*host, seated);
        connection->post([self, host, connection] { self->entered(host); });
        return;
      }
      connection->post([self, op = std::move(op), candidates = std::move(candidates), index, error, connection]() mutable {
        self->joinRefused(std::move(op), std::move(candidates), index, error);
      });
    });
  }

  void joinRefused(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
                   RoomError error) {
    if (closed_) return;
    if (op == "joinRandom" && index + 1 < candidates.size()) {
      tryJoin(std::move(op), std::move(candidates), index + 1);
      return;
    }
    pending_ = false;
    refuse(op, op == "joinRandom" ? RoomError::NoMatch : error);
  }

  // The room strand accepted us. A connection that closed meanwhile leaves at once.
  void entered(const std::shared_ptr<RoomHost>& host) {
    pending_ = false;
    if (closed_ || budget_.flooding()) {
      leaveRoom(host, nullptr);
      return;
    }
    room_ = host;
  }

  // Leaves `host`; `connection` (when still open) gets the "left" notice.
  void leaveRoom(std::shared_ptr<RoomHost> host, std::shared_ptr<Connection> connection) {
    events_.clear();
    asio::post(host->strand, [state = state_, host, connection, peer = peer_]() {
      Outbox out;
      if (!host->room.leave(peer, out)) return;
      std::erase_if(host->members, [peer](const auto& member) { return member.first == peer; });
      state->deliver(*host, out, peer, connection);
      state->afterChange(*host);
    });
  }

  void setProperties(const json& message) {
    if (!room_) return refuse("setProperties", RoomError::NotInRoom);
    RoomUpdate update;
    std::string why;
    if (!readUpdate(message, update, why)) return badMessage("setProperties", why);
    asio::post(room_->strand, [state = state_, host = room_, peer = peer_, update = std::move(update),
                               connection = connection()]() {
      Outbox out;
      RoomError error = host->room.update(peer, update, out);
      if (error != RoomError::None) {
        state->metrics.error(ErrorKind::Refused);
        if (connection) connection->send(makeFrame(writeRoomError("setProperties", error)));
        return;
      }
      state->deliver(*host, out);
      state->afterChange(*host);
    });
  }

  std::shared_ptr<RoomsGateway::State> state_;
  std::weak_ptr<Connection> connection_;
  PeerId peer_;
  FailedJoinThrottle failedJoins_{1};  // this connection's own
  ClientIdentity identity_;
  bool authenticated_ = false;
  bool inLobby_ = false;
  bool pending_ = false;  // a create or join is on its way to a room strand
  bool closed_ = false;
  std::shared_ptr<RoomHost> room_;
  std::vector<QueuedEvent> events_;
  SenderBudget budget_;
};

}  // namespace

RoomsGateway::RoomsGateway(asio::io_context& io, const ServerConfig& config, Metrics& metrics,
                           TokenCheck tokens, Lobby& lobby, RoomLimits limits)
    : state_(std::make_shared<State>(io, config, metrics, tokens, lobby, limits)) {}

RoomsGateway::~RoomsGateway() = default;

std::unique_ptr<ConnectionHandler> RoomsGateway::open(std::shared_ptr<Connection> connection) {
  return std::make_unique<RoomsClient>(state_, std::move(connection));
}

void RoomsGateway::start() {
  asio::post(state_->lobbyTimer.get_executor(), [state = state_] { state->scheduleLobby(); });
}

void RoomsGateway::stop() {
  asio::post(state_->lobbyTimer.get_executor(), [state = state_] {
    state->stopped = true;
    state->lobbyTimer.cancel();
  });
}

}  // namespace quorvana::server::net
