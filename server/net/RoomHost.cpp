/*
 * Sends a room's notices and events to its connections, and keeps the map of open rooms in step
 * with the lobby. Rooms enter the map through create or promiseSeat, which settle the name with
 * the lobby and then call build; afterChange publishes later states and removes a room once it is
 * empty. The map, the room count of each loop and the held seats share one mutex. A name is
 * claimed before its map entry exists and released after that entry is gone.
 */
#include "server/net/RoomHost.h"

#include <algorithm>

#include <boost/asio/post.hpp>

#include "server/net/Log.h"
#include "server/net/LoopFrame.h"
#include "server/net/RoomReferee.h"
#include "server/net/RoomsWire.h"
#include "server/rooms/RoomDirectory.h"

namespace quorvana::server::net {

using namespace quorvana::server::rooms;

namespace {

// The game's events that start a match in a room (a private and a public start). The room
// service relays them like any other; it only notes them for its log.
constexpr int kMatchStartCodes[] = {171, 174};

bool startsMatch(int code) {
  return std::find(std::begin(kMatchStartCodes), std::end(kMatchStartCodes), code) != std::end(kMatchStartCodes);
}

}  // namespace

std::shared_ptr<Connection> RoomHost::member(PeerId peer) const {
  for (const auto& [id, connection] : members) {
    if (id == peer) return connection;
  }
  return nullptr;
}

// Each notice is serialised once and its frame shared by all its recipients. A recipient with no
// connection here is skipped and not counted as relayed; the outbox ends up empty, ready for
// reuse.
void RoomHost::deliver(Outbox& out, Metrics& metrics, PeerId extraPeer, const std::shared_ptr<Connection>& extra) {
  for (auto& delivery : out) {
    Frame frame = makeFrame(writeNotice(delivery.notice));
    const bool isEvent = std::holds_alternative<EventRaised>(delivery.notice);
    std::uint64_t sent = 0;
    for (PeerId peer : delivery.recipients) {
      // The connection that just left may no longer be in `members`, so its id is matched against
      // `extraPeer` first.
      auto connection = peer == extraPeer && extra ? extra : member(peer);
      if (!connection) continue;
      connection->send(frame);
      ++sent;
    }
    if (isEvent) metrics.eventsRelayed(sent);
  }
  out.clear();
}

void RoomHost::relay(PeerId sender, int code, std::string_view content, Metrics& metrics) {
  const int actor = room.actorOf(sender);
  if (actor == 0) return;  // still joining or already gone
  FrameRef frame = loop.frames().take();
  std::string& text = frame.text();
  appendEventMessage(text, code, actor, content);
  Frame shared;  // for a member on another loop (TLS), made once
  std::uint64_t sent = 0;
  for (const auto& [peer, connection] : members) {
    if (peer == sender) continue;
    // The pooled frame belongs to this loop, so only connections on the same loop get it; the
    // others share one separate frame built from the same text.
    if (&connection->loop() == &loop) {
      connection->sendOnLoop(frame);
    } else {
      if (!shared) shared = makeFrame(text);
      connection->send(shared);
    }
    ++sent;
  }
  metrics.eventsRelayed(sent);
  noteEvent(code);
}

void RoomHost::noteEvent(int code) {
  // Only the first start event counts: a later one leaves the start time alone, so the duration
  // logged in afterChange runs from the first match of the room.
  if (matchStarted || !startsMatch(code)) return;
  matchStarted = std::chrono::steady_clock::now();
  logLine(LogLevel::Info, "match_started", {{"room", room.name()}, {"players", std::to_string(room.playerCount())}});
}

// Work that runs at once is finished when this returns, posted work may not be. The host is not
// kept alive here, so `work` must hold whatever it needs.
void runOn(const std::shared_ptr<RoomHost>& host, std::function<void()> work) {
  if (host->loop.inThisThread()) {
    work();
  } else {
    boost::asio::post(host->loop.io(), std::move(work));
  }
}

void RoomHosts::spreadOver(EventLoops& loops) {
  std::lock_guard lock(mutex_);
  loops_.clear();
  for (std::size_t i = 0; i < loops.size(); ++i) loops_.push_back(&loops[i]);
}

// Only a strictly smaller count moves the room, so a tie stays with the creator's loop. With 2
// rooms there and 2, 1, 1 on the others, the first loop with 1 wins. A loop not counted yet starts
// at 0.
EventLoop& RoomHosts::homeFor(EventLoop& creators) {
  EventLoop* home = &creators;
  std::size_t fewest = roomsOn_[home];
  for (EventLoop* loop : loops_) {
    const std::size_t count = roomsOn_[loop];
    if (count < fewest) {
      home = loop;
      fewest = count;
    }
  }
  return *home;
}

std::shared_ptr<RoomHost> RoomHosts::build(EventLoop& creators, const std::string& version, const std::string& name,
                                           const RoomOptions& options) {
  EventLoop& loop = homeFor(creators);
  // Counted under the caller's lock, so the next homeFor already sees this room; afterChange takes
  // it off again.
  ++roomsOn_[&loop];
  auto host = std::make_shared<RoomHost>(loop, name, options, limits_, version);
  host->refereed = refereed_;
  host->books = refereed_ ? books_ : nullptr;
  host->hosts = this;
  host->turnRing = turnRing_;
  host->seatHold = seatHold_;
  host->autoStep = autoStep_;
  host->records = refereed_ ? records_ : nullptr;
  host->drawHook = drawHook_;
  rooms_[RoomKey{version, name}] = host;
  metrics_.setRooms(static_cast<std::int64_t>(rooms_.size()));
  logLine(LogLevel::Info, "room_created",
          {{"room", name}, {"version", version}, {"max_players", std::to_string(host->room.listing().maxPlayers)}});
  return host;
}

std::shared_ptr<RoomHost> RoomHosts::create(EventLoop& loop, const std::string& version, const std::string& name,
                                            const RoomOptions& options) {
  // The lobby is asked before the lock is taken; the claim already keeps the name for this room.
  const std::string claimed = claimRoomName(lobby_, version, name);
  if (claimed.empty()) return nullptr;
  std::lock_guard lock(mutex_);
  return build(loop, version, claimed, options);
}

std::shared_ptr<RoomHost> RoomHosts::find(const std::string& version, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(RoomKey{version, name});
  return it == rooms_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<RoomHost>> RoomHosts::all(const std::string& version) {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<RoomHost>> hosts;
  for (const auto& [key, host] : rooms_)
    if (key.first == version) hosts.push_back(host);
  return hosts;
}

std::shared_ptr<RoomHost> RoomHosts::promiseSeat(EventLoop& loop, const std::string& version,
                                                 const Properties& expected, int maxPlayers,
                                                 const RoomOptions& options, bool& created,
                                                 Lobby::Seat& elsewhere) {
  const RoomListing fresh = freshListing(options, limits_);
  std::lock_guard lock(mutex_);
  auto seat = lobby_.promiseSeat(version, expected, maxPlayers, fresh, generatedRoomName);
  created = seat.created;
  if (seat.name.empty()) return nullptr;
  if (!seat.url.empty()) {
    elsewhere = std::move(seat);
    return nullptr;
  }
  if (created) return build(loop, version, seat.name, options);
  auto it = rooms_.find(RoomKey{version, seat.name});
  if (it != rooms_.end()) return it->second;
  // The lobby can still list a room that afterChange has erased but not yet published as empty.
  // The seat just promised there is given back, and the caller gets null.
  lobby_.withdrawSeat(version, seat.name);
  return nullptr;
}

void RoomHosts::releaseAll() {
  std::lock_guard lock(mutex_);
  for (auto& [key, host] : rooms_) {
    host->members.clear();
    host->referee.reset();
  }
}

void RoomHosts::listHeldSeats(const std::string& version, const std::string& room,
                              const std::vector<std::string>& accounts) {
  {
    std::lock_guard lock(mutex_);
    // The room's old entries go first, so an account missing from the new list loses its seat
    // here: after {a, b}, a list of {b} leaves only b.
    std::erase_if(heldSeats_, [&](const auto& entry) { return entry.first.first == version && entry.second == room; });
    for (const auto& account : accounts) heldSeats_[RoomKey{version, account}] = room;
  }
  lobby_.listHeldSeats(version, room, accounts);  // for the other servers sharing the lobby
}

std::string RoomHosts::heldSeatOf(const std::string& version, const std::string& account) {
  {
    std::lock_guard lock(mutex_);
    auto it = heldSeats_.find(RoomKey{version, account});
    if (it != heldSeats_.end()) return it->second;
  }
  return lobby_.heldSeatOf(version, account);
}

// Takes the mutex itself, so it must not be called with it held. The caller must also own a
// reference to the host, which is still read after its map entry is erased.
void RoomHosts::afterChange(RoomHost& host, bool seated) {
  if (host.gone) return;  // removed already
  // A room whose match holds a dropped player's seat stays, empty or not, until its match ends.
  if (!host.room.empty() || refereeHoldsRoom(host)) {
    publishRoomState(lobby_, host.appVersion, host.room, seated);
    return;
  }
  host.gone = true;
  refereeRoomGone(host, metrics_);
  if (host.matchStarted) {
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - *host.matchStarted).count();
    logLine(LogLevel::Info, "match_ended", {{"room", host.room.name()}, {"seconds", std::to_string(static_cast<long long>(seconds))}});
  }
  logLine(LogLevel::Info, "room_closed", {{"room", host.room.name()}, {"version", host.appVersion}});
  {
    // Erased before the lobby releases the name: the other way round, a new room could claim the
    // same name and have its own entry erased here.
    std::lock_guard lock(mutex_);
    rooms_.erase(RoomKey{host.appVersion, host.room.name()});
    if (auto it = roomsOn_.find(&host.loop); it != roomsOn_.end() && it->second > 0) --it->second;
    metrics_.setRooms(static_cast<std::int64_t>(rooms_.size()));
  }
  publishRoomState(lobby_, host.appVersion, host.room);  // empty: releases the name
}

}  // namespace quorvana::server::net
