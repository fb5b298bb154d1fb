/*
 * Turns the lines a client sends into room operations and answers. The session's own state belongs
 * to the connection's loop and a room is changed on its host's loop, so joins and leaves go there
 * with runOn and their outcome comes back with connection->post. A client must authenticate first,
 * has at most one room or one join under way, and is taken out of the lobby when a join begins.
 * Events take a short path when the session already runs on the room's loop; otherwise they are
 * queued and handed over together before any other request is handled.
 */
#include "server/net/RoomsSession.h"

#include <algorithm>
#include <atomic>
#include <charconv>

#include <nlohmann/json.hpp>

#include "server/net/JsonText.h"
#include "server/net/Log.h"
#include "server/net/MatchWatching.h"
#include "server/net/RoomReferee.h"
#include "server/net/RoomsWire.h"

namespace quorvana::server::net {

using nlohmann::json;
using namespace quorvana::server::rooms;

namespace {

// A random join tries this many candidates (oldest first) before reporting no match.
constexpr std::size_t kRandomCandidates = 8;

// A promised seat can be lost only to a room emptied at that moment or one that holds the
// account already; after this many tries the search reports NoMatch.
constexpr int kSeatAttempts = 3;

}  // namespace

// The peer id is the connection's id, so a player who reconnects is a new peer. That is why held
// seats are looked up by account name and not by peer.
RoomsSession::RoomsSession(std::shared_ptr<RoomsService> service, const std::shared_ptr<Connection>& connection)
    : service_(std::move(service)), connection_(connection), peer_(connection->id()), budget_(service_->config) {}

void RoomsSession::onMessage(std::string_view text, Connection& connection) {
  arrived_ = connection.lastRead();
  forEachLine(text, [&](std::string_view line) {
    // Once a line tips the budget, the remaining lines of the same message are skipped without
    // being read.
    if (!budget_.flooding()) handle(line, connection);
  });
  flushEvents();  // the events accepted before a flood was found still go out, in order
  budget_.endOfMessage(&connection, service_->metrics);
  // A flooder leaves its room at once, not when its close handshake ends.
  if (budget_.flooding()) leaveAll();
}

void RoomsSession::onClosed() {
  // Set before anything else: a join may still be running on a room's loop, and its outcome,
  // posted back later, looks at this flag to undo the join or to drop the answer.
  closed_ = true;
  stopWatchingMatch();
  leaveAll(/*dropped=*/true);
}

void RoomsSession::leaveAll(bool dropped) {
  if (inLobby_) service_->leaveLobby(identity_.appVersion, peer_);
  inLobby_ = false;
  // Moving room_ out makes the session roomless at once, before the room's loop has handled the
  // leave, so a second call finds nothing to leave.
  if (room_) leaveRoom(std::move(room_), nullptr, dropped);
}

void RoomsSession::reply(std::string text) {
  if (auto c = connection()) c->send(makeFrame(std::move(text)));
}

void RoomsSession::refuse(std::string_view op, RoomError error) {
  service_->metrics.error(ErrorKind::Refused);
  reply(writeRoomError(op, error));
}

// Joins by name guess private-room codes when they fail: past a few a second (per connection
// and account) or a few a minute (per address, whatever accounts it makes) they pause.
std::chrono::milliseconds RoomsSession::joinPause() {
  // The longest of the three pauses counts: waits of 0, 400 and 900 ms give 900. A zero result
  // means the join may go ahead.
  return std::max({failedJoins_.wait("connection"), service_->failedJoinsPerAccount.wait(identity_.userName),
                   service_->failedJoinsPerAddress.wait(address_)});
}

void RoomsSession::joinByNameFailed(std::string_view op, RoomError error) {
  // Each throttle is told of the failure in its own statement. Put directly into the || below, the
  // first one to report a pause would keep the others from counting this failure.
  const bool connectionPaused = failedJoins_.failed("connection");
  const bool accountPaused = service_->failedJoinsPerAccount.failed(identity_.userName);
  const bool addressPaused = service_->failedJoinsPerAddress.failed(address_);
  if (connectionPaused || accountPaused || addressPaused) {
    service_->metrics.error(ErrorKind::CodeGuessing);
    logLine(LogLevel::Warn, "room_code_guessing",
            {{"user", identity_.userName}, {"pause_ms", std::to_string(joinPause().count())}});
  }
  refuse(op, error);
}

void RoomsSession::badMessage(std::string_view op, std::string_view why) {
  service_->metrics.error(ErrorKind::BadMessage);
  reply(writeError(op, "BadMessage", why));
}

// The hot path: a plain event for a room on this loop, relayed without building a document.
bool RoomsSession::plainEvent(std::string_view line, Connection& connection) {
  // Each condition guards something: with events still queued this one would overtake them, and a
  // room may be touched only on its own loop. False sends the line to the full parser in handle,
  // which then judges it from the start.
  if (!authenticated_ || !room_ || !events_.empty() || !room_->loop.inThisThread()) return false;
  PlainEvent event;
  if (!readPlainEvent(line, event)) return false;
  static constexpr std::string_view op = "raiseEvent";
  // A line the budget turns down still returns true. False would send it through handle, which
  // would charge it to the budget a second time.
  if (!budget_.admit(&connection, service_->metrics, op, line.size(), arrived_)) return true;
  if (const auto error = checkPlainEvent(event, service_->limits); error != RoomError::None) {
    refuse(op, error);
    return true;
  }
  service_->metrics.eventReceived();
  if (room_->refereed && refereesCode(static_cast<int>(event.code))) {
    refereePlainEvent(static_cast<int>(event.code), event.content);
    return true;
  }
  if (room_->watch && isChatCode(static_cast<int>(event.code))) watchersChat(*room_, peer_, static_cast<int>(event.code), event.content);
  room_->relay(peer_, static_cast<int>(event.code), event.content, service_->metrics);
  service_->metrics.relayLatency().observe(room_->loop.sampledNow() - arrived_);
  return true;
}

// A game event of a refereed room, on its loop: the referee reads it before anything is relayed.
void RoomsSession::refereePlainEvent(int code, std::string_view contentJson) {
  EventContent content;
  // The content is raw JSON text: a string loses just its two quotes, a number is converted, and
  // null leaves the content as it was constructed.
  if (contentJson.front() == '"') {
    content = std::string(contentJson.substr(1, contentJson.size() - 2));
  } else if (contentJson != "null") {
    std::int32_t number = 0;
    std::from_chars(contentJson.data(), contentJson.data() + contentJson.size(), number);  // checked by the reader
    content = number;
  }
  Outbox out;
  // The room raises the event only if the referee did not take it. Either way the answers land in
  // the same outbox, so it is delivered in both cases, and afterReferee must come after that
  // delivery because it may close devices or remove the room.
  if (!refereeEvent(room_, peer_, code, content, out) &&
      room_->room.raiseEvent(peer_, code, content, out) == RoomError::None) {
    room_->noteEvent(code);
    // The referee keeps chat for a player who comes back; spectators get it too.
    if (room_->watch && isChatCode(code)) watchersChat(*room_, peer_, code, content);
  }
  room_->deliver(out, service_->metrics);
  afterReferee(room_, service_->metrics);
  service_->metrics.relayLatency().observe(room_->loop.sampledNow() - arrived_);
}

void RoomsSession::handle(std::string_view line, Connection& connection) {
  if (plainEvent(line, connection)) return;
  // Without exceptions, broken JSON yields a discarded value, which the next check catches along
  // with arrays, numbers and other values that are not objects.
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
    // plainEvent returns false only before it charges the budget, so an event that gets here is
    // charged once. An unauthenticated one skips the budget and is refused in queueEvent.
    if (authenticated_ && !budget_.admit(&connection, service_->metrics, op, line.size())) return;
    queueEvent(message);
    return;
  }
  // Every other request takes effect after the events sent before it. Without this, an event
  // followed by leaveRoom in the same message would be lost, since leaveRoom clears the queue.
  flushEvents();
  if (!authenticated_) {
    authenticate(op, message, connection);
    return;
  }
  if (op == "joinLobby") {
    joinLobby();
  } else if (op == "leaveLobby") {
    if (inLobby_) service_->leaveLobby(identity_.appVersion, peer_);
    inLobby_ = false;
    reply(R"({"type":"lobbyLeft"})");
  } else if (op == "createRoom" || op == "joinRoom" || op == "joinRandom") {
    enter(op, message);
  } else if (op == "joinRandomOrCreate") {
    joinRandomOrCreate(message);
  } else if (op == "leaveRoom") {
    if (!room_) return refuse(op, RoomError::NotInRoom);
    leaveRoom(std::move(room_), this->connection());
  } else if (op == "setProperties") {
    setProperties(message);
  } else if (op == "findMatch") {
    findMatch();
  } else if (op == "rejoinMatch") {
    rejoinMatch(message);
  } else if (op == "watchPlayer") {
    watchPlayer(message);
  } else if (op == "stopWatching") {
    stopWatchingMatch();
  } else if (op == "auth") {
    badMessage(op, "already authenticated");
  } else {
    badMessage(op, "unknown message type");
  }
}

void RoomsSession::authenticate(const std::string& op, const json& message, Connection& connection) {
  std::string why = "the first message must be auth";
  // The net:: is needed: inside the class the plain name finds this method instead of the free
  // function that checks the token. The text in why stands when the message is not auth at all,
  // and may be replaced when the check fails.
  if (op == "auth" && net::authenticate(message, service_->tokens, "rooms", identity_, why)) {
    authenticated_ = true;
    address_ = connection.remoteAddress();
    connection.authenticated();
    json answer = {{"type", "authenticated"}, {"userId", identity_.userName}};
    reply(answer.dump());
    return;
  }
  service_->metrics.error(ErrorKind::AuthFailed);
  logLine(LogLevel::Info, "rooms_auth_failed", {{"conn", std::to_string(peer_)}, {"remote", connection.remoteAddress()}});
  // The reply is sent before the close, so that the client can read the reason.
  reply(writeError("auth", "AuthFailed", why));
  connection.close(CloseCode::PolicyViolation, "authentication failed");
}

void RoomsSession::joinLobby() {
  // A join still under way counts as being in a room; otherwise the client could be put back into
  // the lobby that beginJoin had just taken it out of.
  if (room_ || pending_) return refuse("joinLobby", RoomError::AlreadyInRoom);
  if (auto c = connection()) {
    inLobby_ = true;
    service_->joinLobby(identity_.appVersion, peer_, c);
  }
}

// Events of one incoming message are handed to the room in one go.
void RoomsSession::queueEvent(const json& message) {
  if (!authenticated_) {
    if (auto c = connection()) authenticate("raiseEvent", message, *c);  // refused: not an auth
    return;
  }
  int code = 0;
  EventContent content;
  if (const auto error = readRaiseEvent(message, service_->limits, code, content); error != RoomError::None) {
    return refuse("raiseEvent", error);
  }
  // While a join is pending room_ is still null, so an event sent too early is answered with
  // NotInRoom and not kept for later.
  if (!room_) return refuse("raiseEvent", RoomError::NotInRoom);
  service_->metrics.eventReceived();
  events_.push_back(QueuedEvent{code, std::move(content)});
}

void RoomsSession::flushEvents() {
  if (events_.empty() || !room_) {
    events_.clear();
    return;
  }
  // The task carries its own copies of the peer and the shared pointers and does not touch the
  // session, so it can run on the room's loop while the session goes on, or after it has ended.
  runOn(room_, [service = service_, host = room_, peer = peer_, events = std::move(events_), arrived = arrived_]() {
    Outbox out;
    for (const auto& event : events) {
      // Checked again for each event, because the referee reads the event before the room's own
      // membership check and must not be given one from a peer who is not in the room.
      if (!host->room.isMember(peer)) continue;
      if (refereeEvent(host, peer, event.code, event.content, out)) continue;
      // Membership is checked by the room: a peer still joining or already gone is refused.
      if (host->room.raiseEvent(peer, event.code, event.content, out) != RoomError::None) continue;
      host->noteEvent(event.code);
      if (host->watch && isChatCode(event.code)) watchersChat(*host, peer, event.code, event.content);
    }
    host->deliver(out, service->metrics);
    afterReferee(host, service->metrics);
    service->metrics.relayLatency().observe(host->loop.sampledNow() - arrived);
  });
  // A moved-from vector has no promised content, so it is emptied explicitly before new events are
  // queued.
  events_.clear();
}

void RoomsSession::enter(const std::string& op, const json& message) {
  if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
  const auto& limits = service_->limits;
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
      if (!validName(name, limits)) return refuse(op, RoomError::BadName);
    }
    if (auto error = validateOptions(options, limits); error != RoomError::None) return refuse(op, error);
    create(name, options);
  } else if (op == "joinRoom") {
    auto it = message.find("name");
    if (it == message.end() || !it->is_string()) return badMessage(op, "joinRoom needs the text name");
    const std::string& name = it->get_ref<const std::string&>();
    // Asked before the room is looked up, so during a pause the answer is the same whether or not
    // the room exists. A try made in the pause is refused without counting as another failure.
    if (const auto pause = joinPause(); pause.count() > 0) {
      service_->metrics.error(ErrorKind::Refused);
      return reply(json{{"type", "error"},
                        {"op", op},
                        {"code", "TooManyAttempts"},
                        {"reason", "too many joins of rooms that do not exist; wait " +
                                       std::to_string(pause.count()) + " ms"},
                        {"retryAfterMs", pause.count()}}
                       .dump());
    }
    if (!validName(name, limits)) return joinByNameFailed(op, RoomError::BadName);
    // Sent here for a seat promised by another server's search: the join settles it.
    auto seat = message.find("seat");
    const bool seated = seat != message.end() && seat->is_boolean() && seat->get<bool>();
    auto host = service_->hosts.find(identity_.appVersion, name);
    if (!host) {
      if (auto url = service_->lobby().nodeOf(identity_.appVersion, name); !url.empty()) {
        return redirect(op, name, url, false);
      }
      // The promised seat can no longer be taken in a room that is not found, so the promise is
      // given back before the refusal.
      if (seated) service_->lobby().withdrawSeat(identity_.appVersion, name);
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
    // If A and B are here, C is on another server and D is here, only A and B are tried, as the
    // search stops at C. With C first, the client is redirected to it. A name with neither a host
    // nor a server address is skipped.
    for (const auto& name : service_->lobby().findRandom(identity_.appVersion, expected, maxPlayers, kRandomCandidates)) {
      if (auto host = service_->hosts.find(identity_.appVersion, name)) {
        candidates.push_back(std::move(host));
        continue;
      }
      auto url = service_->lobby().nodeOf(identity_.appVersion, name);
      if (url.empty()) continue;
      if (candidates.empty()) return redirect(op, name, url, false);
      break;
    }
    // Refused before beginJoin, so a client whose search finds nothing stays in the lobby and
    // keeps getting list updates.
    if (candidates.empty()) return refuse(op, RoomError::NoMatch);
    beginJoin();
    tryJoin(op, std::move(candidates), 0);
  }
}

bool RoomsSession::readMaxPlayers(const json& message, int& maxPlayers) const {
  auto it = message.find("maxPlayers");
  if (it == message.end()) return true;
  // Compared as a 64-bit number before it is narrowed: cast to a 32-bit int first, 4294967298
  // would turn into 2 and pass. A missing field leaves the caller's value untouched.
  if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > service_->limits.maxPlayersCap) {
    return false;
  }
  maxPlayers = static_cast<int>(it->get<std::int64_t>());
  return true;
}

void RoomsSession::joinRandomOrCreate(const json& message) {
  static constexpr std::string_view op = "joinRandomOrCreate";
  if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
  SeatSearch search;
  std::string why;
  if (auto it = message.find("expected"); it != message.end() && !readProperties(*it, search.expected, why)) {
    return badMessage(op, why);
  }
  if (search.expected.size() > service_->limits.maxProperties) return refuse(op, RoomError::BadOptions);
  if (!readMaxPlayers(message, search.maxPlayers)) return badMessage(op, "maxPlayers must be 0 (any) or a room size");
  if (auto it = message.find("options"); it != message.end() && !readOptions(*it, search.options, why)) {
    return badMessage(op, why);
  }
  // The options are checked even though an existing room may be found, because takeSeat passes
  // them on and has no check of its own.
  if (auto error = validateOptions(search.options, service_->limits); error != RoomError::None) return refuse(op, error);
  beginJoin();
  takeSeat(std::move(search));
}

void RoomsSession::joinedOnHost(const std::shared_ptr<RoomHost>& host, Outbox& out,
                                const std::shared_ptr<Connection>& connection, bool seated) {
  // Runs on the room's loop after the room accepted the peer. The connection has to be listed
  // before deliver, so that the joiner is among those who can be sent the outbox.
  host->members.emplace_back(peer_, connection);
  // The session takes the room before the joiner hears "joined": what he sends the moment he
  // reads it finds him in the room, on however busy a machine.
  connection->post([self = shared_from_this(), host] { self->entered(host); });
  host->deliver(out, service_->metrics);
  service_->hosts.afterChange(*host, seated);
}

// Promises a seat and takes it on the room's loop; a lost seat tries again.
void RoomsSession::takeSeat(SeatSearch search) {
  auto connection = this->connection();
  if (!connection) return;
  bool created = false;
  Lobby::Seat elsewhere;
  // The search ends in one of three ways: a room on another server (its url is set), no host,
  // which counts as a lost try, or a host here on which the seat still has to be taken.
  auto host = service_->hosts.promiseSeat(connection->loop(), identity_.appVersion, search.expected, search.maxPlayers,
                                          search.options, created, elsewhere);
  if (!elsewhere.url.empty()) return redirect("joinRandomOrCreate", elsewhere.name, elsewhere.url, true);
  if (!host) return seatLost(std::move(search));
  runOn(host, [self = shared_from_this(), host, connection, created, search = std::move(search)]() mutable {
    Outbox out;
    RoomError error = host->gone ? RoomError::NotFound : host->room.join(self->peer_, self->identity_.userName, out, created);
    if (error == RoomError::None) return self->joinedOnHost(host, out, connection, /*seated=*/true);
    // The promise did not become a membership, so it is withdrawn here. The next try asks for a
    // new one and may be given another room.
    self->service_->lobby().withdrawSeat(host->appVersion, host->room.name());
    // The attempt count and pending_ are the session's state, so the next step goes back to its
    // own loop. A session closed meanwhile stops searching.
    connection->post([self, search = std::move(search)]() mutable {
      if (!self->closed_) self->seatLost(std::move(search));
    });
  });
}

void RoomsSession::seatLost(SeatSearch search) {
  // Counted from 0 with a limit of 3, the first and second loss make it 1 and 2 and search again;
  // the third makes it 3 and answers NoMatch.
  if (++search.attempt < kSeatAttempts) return takeSeat(std::move(search));
  pending_ = false;
  refuse("joinRandomOrCreate", RoomError::NoMatch);
}

// pending_ bars a second join until the outcome is back. Each way a join can end on an open
// session has to clear it, or the client would be answered AlreadyInRoom from then on.
void RoomsSession::beginJoin() {
  pending_ = true;
  if (inLobby_) service_->leaveLobby(identity_.appVersion, peer_);
  inLobby_ = false;
}

// The room is on another server: the client goes there (it leaves this lobby, as a join does).
// Written from the session's own loop, like every reply.
void RoomsSession::redirect(std::string_view op, const std::string& name, const std::string& url, bool seat) {
  // beginJoin is used here for its exit from the lobby. No join runs on this server, so pending_
  // is cleared again at once and the client may send another request.
  beginJoin();
  pending_ = false;
  reply(writeRedirect(op, name, url, seat));
}

void RoomsSession::create(const std::string& name, const RoomOptions& options) {
  auto connection = this->connection();
  if (!connection) return;
  auto host = service_->hosts.create(connection->loop(), identity_.appVersion, name, options);
  // Checked before beginJoin, so a client whose room name is taken stays in the lobby and may
  // simply try another name.
  if (!host) return refuse("createRoom", RoomError::NameTaken);
  beginJoin();
  runOn(host, [self = shared_from_this(), host, connection]() {
    Outbox out;
    host->room.join(self->peer_, self->identity_.userName, out, /*created=*/true);
    self->joinedOnHost(host, out, connection, /*seated=*/false);
  });
}

// Tries candidates[index] on its loop; on refusal goes on with the next one. A join by name
// has one candidate and reports its own error; a random join reports NoMatch.
void RoomsSession::tryJoin(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
                           bool seated) {
  // Copied out first, because the candidates are moved into the task that is handed to this same
  // host.
  auto host = candidates[index];
  auto connection = this->connection();
  if (!connection) return;
  runOn(host, [self = shared_from_this(), host, connection, op = std::move(op), candidates = std::move(candidates),
               index, seated]() mutable {
    Outbox out;
    RoomError error = host->gone ? RoomError::NotFound : host->room.join(self->peer_, self->identity_.userName, out);
    if (error == RoomError::None) return self->joinedOnHost(host, out, connection, seated);
    if (seated) self->service_->lobby().withdrawSeat(host->appVersion, host->room.name());
    connection->post([self, op = std::move(op), candidates = std::move(candidates), index, error]() mutable {
      self->joinRefused(std::move(op), std::move(candidates), index, error);
    });
  });
}

void RoomsSession::joinRefused(std::string op, std::vector<std::shared_ptr<RoomHost>> candidates, std::size_t index,
                               RoomError error) {
  if (closed_) return;
  // With three candidates, refusals at index 0 and 1 go on to the next and the one at index 2 ends
  // the search. Later tries pass no promised seat, as only a join by name can have one.
  if (op == "joinRandom" && index + 1 < candidates.size()) {
    tryJoin(std::move(op), std::move(candidates), index + 1);
    return;
  }
  pending_ = false;
  refuse(op, op == "joinRandom" ? RoomError::NoMatch : error);
}

// The room's loop accepted us. A connection that closed meanwhile leaves at once; an open
// one moves to the room's loop, so its events are relayed there without a hand-over.
void RoomsSession::entered(const std::shared_ptr<RoomHost>& host) {
  pending_ = false;
  // room_ was never set in this case, so leaveAll could not have left the room; the membership has
  // to be undone here.
  if (closed_ || budget_.flooding()) {
    leaveRoom(host, nullptr);
    return;
  }
  room_ = host;
  if (auto c = connection()) c->moveTo(host->loop);
}

// Leaves `host`; `connection` (when still open) gets the "left" notice.
void RoomsSession::leaveRoom(std::shared_ptr<RoomHost> host, std::shared_ptr<Connection> connection, bool dropped) {
  events_.clear();
  runOn(host, [service = service_, host, connection, peer = peer_, dropped]() {
    Outbox out;
    // The referee hears of it while the room still knows the peer. Whether a dropped player's seat
    // is held is not used here: the peer leaves the room in both cases. The cast to void gives
    // both branches the same type.
    if (host->room.isMember(peer)) dropped ? void(refereeDrop(host, peer, out)) : refereeLeave(host, peer, out);
    // A peer the room does not have ends the task here, so leaving twice sends nothing and does
    // not report a change to the hosts.
    if (!host->room.leave(peer, out)) return;
    std::erase_if(host->members, [peer](const auto& member) { return member.first == peer; });
    // The leaver is no longer among the members, so its own notice goes through the connection
    // passed along; with a null connection nobody is told on that side.
    host->deliver(out, service->metrics, peer, connection);
    afterReferee(host, service->metrics);
    service->hosts.afterChange(*host);
  });
}

void RoomsSession::findMatch() {
  const std::string room = service_->hosts.heldSeatOf(identity_.appVersion, identity_.userName);
  // The name is a JSON null when no seat is held, so the client gets an answer either way and can
  // pass a name straight to rejoinMatch.
  reply(json{{"type", "heldMatch"}, {"name", room.empty() ? json(nullptr) : json(room)}}.dump());
}

void RoomsSession::rejoinMatch(const json& message) {
  static constexpr std::string_view op = "rejoinMatch";
  if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
  auto it = message.find("name");
  if (it == message.end() || !it->is_string()) return badMessage(op, "rejoinMatch needs the text name");
  const std::string& name = it->get_ref<const std::string&>();
  if (!validName(name, service_->limits)) return refuse(op, RoomError::BadName);
  auto host = service_->hosts.find(identity_.appVersion, name);
  if (!host) {
    // The match is on another server sharing the lobby: the device takes its seat back there.
    if (auto url = service_->lobby().nodeOf(identity_.appVersion, name); !url.empty()) return redirect(op, name, url, false);
    return refuse(op, RoomError::NotFound);
  }
  auto connection = this->connection();
  if (!connection) return;
  beginJoin();
  runOn(host, [self = shared_from_this(), host, connection]() {
    // Two checks feed one pair: first the room's existence and the referee's refusal, then the
    // room's own error from rejoin. An empty code means that nothing has objected so far.
    auto [code, reason] = host->gone ? std::pair<std::string, std::string>{"NotFound", "no room with this name"}
                                     : refereeRejoinRefusal(*host, self->identity_.userName);
    Outbox out;
    if (code.empty()) {
      const RoomError error = host->room.rejoin(self->peer_, self->identity_.userName, out);
      if (error == RoomError::None) {
        // The match is put into the outbox after the notices of the rejoin and before joinedOnHost
        // delivers it, so both go out in a single delivery.
        refereeRejoined(host, self->peer_, out);
        self->joinedOnHost(host, out, connection, /*seated=*/false);
        afterReferee(host, self->service_->metrics);
        return;
      }
      code = std::string(errorCode(error));
      reason = std::string(errorReason(error));
    }
    logLine(LogLevel::Info, "rejoin_refused", {{"room", host->room.name()}, {"user", self->identity_.userName}, {"code", code}});
    connection->post([self, code = std::move(code), reason = std::move(reason)] {
      self->pending_ = false;
      self->service_->metrics.error(ErrorKind::Refused);
      self->reply(writeError(op, code, reason));
    });
  });
}

void RoomsSession::setProperties(const json& message) {
  if (!room_) return refuse("setProperties", RoomError::NotInRoom);
  RoomUpdate update;
  std::string why;
  if (!readUpdate(message, update, why)) return badMessage("setProperties", why);
  runOn(room_, [service = service_, host = room_, peer = peer_, update = std::move(update), connection = connection()]() {
    Outbox out;
    RoomError error = host->room.update(peer, update, out);
    // A refused update returns before anything is delivered, so the other members see nothing and
    // the error goes to the sender alone.
    if (error != RoomError::None) {
      service->metrics.error(ErrorKind::Refused);
      if (connection) connection->send(makeFrame(writeRoomError("setProperties", error)));
      return;
    }
    host->deliver(out, service->metrics);
    service->hosts.afterChange(*host);
  });
}

void RoomsSession::watchPlayer(const json& message) {
  static constexpr std::string_view op = "watchPlayer";
  auto it = message.find("account");
  if (it == message.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
      it->get_ref<const std::string&>().size() > service_->limits.maxNameBytes)
    return badMessage(op, "watchPlayer needs the text account");
  if (room_ || pending_) return refuse(op, RoomError::AlreadyInRoom);
  // The previous watch ends before the new player is looked for, so a search that finds no match
  // leaves the client watching nobody.
  stopWatchingMatch();
  auto connection = this->connection();
  if (!connection) return;
  const auto refused = [](const std::shared_ptr<Connection>& c, const char* code, const char* reason) {
    c->send(makeFrame(json{{"type", "error"}, {"op", op}, {"code", code}, {"reason", reason}}.dump()));
  };
  // Each room is asked on its own loop (only there may its members be read); one answers.
  auto hosts = service_->hosts.all(identity_.appVersion);
  if (hosts.empty()) return refused(connection, "NotPlaying", "that player is in no match of this server");
  // Shared by the tasks of all rooms, which may run on different threads, hence the atomics: left
  // counts the rooms that have yet to answer, and found is claimed by the one room that does.
  struct Search {
    std::atomic<std::size_t> left;
    std::atomic<bool> found{false};
    explicit Search(std::size_t n) : left(n) {}
  };
  auto search = std::make_shared<Search>(hosts.size());
  const std::string account = it->get<std::string>();
  std::weak_ptr<RoomsSession> weakSelf = shared_from_this();
  std::weak_ptr<Connection> weak = connection;
  for (auto& host : hosts) {
    runOn(host, [host, search, account, weak, weakSelf, refused, service = service_] {
      auto watcher = weak.lock();
      bool member = false;
      for (rooms::PeerId peer : host->room.allPeers()) member = member || host->room.nameOf(peer) == account;
      // The exchange stands last, so that only a living room with the account in it can claim the
      // search. A claim stands even if watching is then refused, which keeps the closing
      // NotPlaying from following as a second error.
      if (watcher && member && !host->gone && !search->found.exchange(true)) {
        switch (watchMatch(host, watcher, service->config.watchDelay, service->metrics)) {
          case WatchRefusal::None:
            // watched_ belongs to the session, so it is set on the session's loop. The weak
            // pointer keeps a watch from holding a finished session alive.
            watcher->post([weakSelf, host] {
              if (auto self = weakSelf.lock()) self->watched_ = host;
            });
            break;
          case WatchRefusal::NoMatch: refused(watcher, "NotPlaying", "that player's match has not started or is over"); break;
          case WatchRefusal::Private: refused(watcher, "NotWatchable", "that private match's host does not allow watching"); break;
        }
      }
      // Each room counts down after its own claim, so the last one sees whether any room answered.
      // With three rooms left goes 2, 1, 0, and only the task that reaches 0 may report that no
      // match was found.
      if (--search->left == 0 && !search->found && watcher)
        refused(watcher, "NotPlaying", "that player is in no match of this server");
    });
  }
}

void RoomsSession::stopWatchingMatch() {
  auto host = watched_.lock();
  // Cleared before the check, so a room that has already gone is forgotten too and a repeated stop
  // does nothing.
  watched_.reset();
  if (!host) return;
  runOn(host, [host, key = connection_.lock().get(), service = service_] { stopWatching(host, key, service->metrics); });
}

}  // namespace quorvana::server::net
