/*
 * Keeps the room directory, matchmaking and held seats in Redis by running Lua scripts, and
 * mirrors in memory what this node must put back or compare later. Public methods lock mutex_ and
 * reach the scripts through run, whose nullopt on failure they turn into an empty or false result.
 * own_ feeds restore after a lost lease, held_ tells listHeldSeats which entries to replace, and
 * seen_ is the baseline for takeChanges. A claimed room becomes findable with its first publish,
 * whereas promiseSeat creates a room already published.
 */
#include "server/rooms/RedisLobby.h"

#include <nlohmann/json.hpp>

#include "server/log/Log.h"
#include "server/rooms/RoomJson.h"

namespace quorvana::server::rooms {

using nlohmann::json;
using redis::Reply;
using redis::Script;

namespace {

// Every script gets the key prefix and the app version first. Keys of one version:
// rooms:V (names by creation order), room:V:NAME (node, published, listing as JSON),
// seats:V:NAME (promised seats by id, scored by when they lapse) and rev:V (a counter raised
// by every change of the version's list), V being "LENGTH:VERSION" so no two versions mix.
constexpr const char* kPrelude = R"lua(
local P, ver = ARGV[1], ARGV[2]
local V = #ver .. ':' .. ver
local roomsKey = P .. 'rooms:' .. V
local revKey = P .. 'rev:' .. V
local function roomKey(name) return P .. 'room:' .. V .. ':' .. name end
local function seatsKey(name) return P .. 'seats:' .. V .. ':' .. name end
local function nowMs()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end
local function drop(name)
  redis.call('DEL', roomKey(name), seatsKey(name))
  redis.call('ZREM', roomsKey, name)
  redis.call('INCR', revKey)
end
-- The room's node and its address; nil (and the room dropped) once the node's lease ran out.
local function alive(name)
  local node = redis.call('HGET', roomKey(name), 'node')
  if not node then
    redis.call('ZREM', roomsKey, name)
    return nil
  end
  local url = redis.call('GET', P .. 'node:' .. node)
  if not url then
    drop(name)
    return nil
  end
  return node, url
end
local function seatsTaken(name, now)
  redis.call('ZREMRANGEBYSCORE', seatsKey(name), '-inf', now)
  return redis.call('ZCARD', seatsKey(name))
end
local function matches(l, promised, expected, maxPlayers)
  if not l.isOpen or not l.isVisible or l.playerCount + promised >= l.maxPlayers then return false end
  if maxPlayers ~= 0 and l.maxPlayers ~= maxPlayers then return false end
  for k, v in pairs(expected) do
    local have = l.properties[k]
    if have == nil or type(have) ~= type(v) or have ~= v then return false end
  end
  return true
end
-- Up to `limit` fitting rooms, oldest first, as {name, node, url}.
local function fitting(expected, maxPlayers, limit, now)
  local found = {}
  for _, name in ipairs(redis.call('ZRANGE', roomsKey, 0, -1)) do
    local node, url = alive(name)
    if node then
      local h = redis.call('HMGET', roomKey(name), 'published', 'listing')
      if h[1] == '1' and matches(cjson.decode(h[2]), seatsTaken(name, now), expected, maxPlayers) then
        found[#found + 1] = {name, node, url}
        if #found >= limit then break end
      end
    end
  end
  return found
end
local function create(name, node, listing)
  redis.call('HSET', roomKey(name), 'node', node, 'published', listing == '' and '0' or '1', 'listing', listing)
  redis.call('ZADD', roomsKey, redis.call('INCR', P .. 'order'), name)
  if listing ~= '' then redis.call('INCR', revKey) end
end
)lua";

// Prelude and body are joined into one Lua chunk, so a body can use the prelude's locals. Its own
// arguments start at ARGV[3], since the prelude takes the first two.
Script script(const char* body) { return Script{std::string(kPrelude) + body}; }

// name, node -> 1 when claimed, 0 when a live room has the name.
const Script kClaim = script(R"lua(
local name, node = ARGV[3], ARGV[4]
if redis.call('EXISTS', roomKey(name)) == 1 and alive(name) then return 0 end
create(name, node, '')
return 1
)lua");

// name, node, listing, seated -> 1, or 0 when the room is not this node's (gone).
const Script kPublish = script(R"lua(
local name, node, listing, seated = ARGV[3], ARGV[4], ARGV[5], ARGV[6]
local key = roomKey(name)
if redis.call('HGET', key, 'node') ~= node then return 0 end
if seated == '1' then
  seatsTaken(name, nowMs())
  redis.call('ZPOPMIN', seatsKey(name))
end
local h = redis.call('HMGET', key, 'published', 'listing')
if h[1] == '1' and h[2] == listing then return 1 end
redis.call('HSET', key, 'published', '1', 'listing', listing)
redis.call('INCR', revKey)
return 1
)lua");

// name, node
const Script kRelease = script(R"lua(
local name, node = ARGV[3], ARGV[4]
if redis.call('HGET', roomKey(name), 'node') == node then drop(name) end
return 1
)lua");

// name
const Script kWithdraw = script(R"lua(
redis.call('ZPOPMIN', seatsKey(ARGV[3]))
return 1
)lua");

// expected, maxPlayers, limit -> names, oldest first
const Script kFind = script(R"lua(
local names = {}
for _, room in ipairs(fitting(cjson.decode(ARGV[3]), tonumber(ARGV[4]), tonumber(ARGV[5]), nowMs())) do
  names[#names + 1] = room[1]
end
return names
)lua");

// expected, maxPlayers, node, fresh listing (named `name`), name, hold ms ->
// {name, node, url, 0 found | 1 created | 2 the name is taken}
const Script kPromise = script(R"lua(
local now = nowMs()
local hold = tonumber(ARGV[8])
local function promise(name)
  redis.call('ZADD', seatsKey(name), now + hold, redis.call('INCR', P .. 'seat-id'))
end
local fit = fitting(cjson.decode(ARGV[3]), tonumber(ARGV[4]), 1, now)
if #fit > 0 then
  promise(fit[1][1])
  return {fit[1][1], fit[1][2], fit[1][3], 0}
end
local node, name = ARGV[5], ARGV[7]
if redis.call('EXISTS', roomKey(name)) == 1 and alive(name) then return {'', '', '', 2} end
create(name, node, ARGV[6])
promise(name)
return {name, node, '', 1}
)lua");

// name, node, listing ('' while only claimed) -> 1, or 0 when another live node took the name
const Script kRestore = script(R"lua(
local name, node, listing = ARGV[3], ARGV[4], ARGV[5]
if redis.call('EXISTS', roomKey(name)) == 1 then
  local holder = alive(name)
  if holder == node then return 1 end
  if holder then return 0 end
end
create(name, node, listing)
return 1
)lua");

// name -> {node, url}, or {} when no live room has the name
const Script kNodeOf = script(R"lua(
local node, url = alive(ARGV[3])
if not node then return {} end
return {node, url}
)lua");

// Seats held for accounts: held:V:ACCOUNT (room, node), each kept `ttl` ms. The room's
// entries of ARGV[7 .. 6+old] go unless another room holds the account by now; those after
// are (re)written.
const Script kListHeld = script(R"lua(
local room, node, ttl, old = ARGV[3], ARGV[4], ARGV[5], tonumber(ARGV[6])
local function heldKey(account) return P .. 'held:' .. V .. ':' .. account end
for i = 7, 6 + old do
  local h = redis.call('HMGET', heldKey(ARGV[i]), 'room', 'node')
  if h[1] == room and h[2] == node then redis.call('DEL', heldKey(ARGV[i])) end
end
for i = 7 + old, #ARGV do
  redis.call('HSET', heldKey(ARGV[i]), 'room', room, 'node', node)
  redis.call('PEXPIRE', heldKey(ARGV[i]), ttl)
end
return 1
)lua");

// -> {room, node} of the seat held for ARGV[3], when that room still lives on that node
const Script kHeldOf = script(R"lua(
local h = redis.call('HMGET', P .. 'held:' .. V .. ':' .. ARGV[3], 'room', 'node')
if not h[1] then return {} end
local node = alive(h[1])
if node ~= h[2] then return {} end
return {h[1], node}
)lua");

// -> the list's revision, then the visible published listings, oldest first (the revision
// read after the rooms of dead nodes were dropped, so it belongs to exactly this list)
const Script kList = script(R"lua(
local out = {''}
for _, name in ipairs(redis.call('ZRANGE', roomsKey, 0, -1)) do
  if alive(name) then
    local h = redis.call('HMGET', roomKey(name), 'published', 'listing')
    if h[1] == '1' and cjson.decode(h[2]).isVisible then out[#out + 1] = h[2] end
  end
end
out[1] = redis.call('GET', revKey) or ''
return out
)lua");

// The field names are a contract with the scripts, which read them when matching and listing, and
// with readListing, which wants them all. kPublish compares this text byte for byte to spot an
// unchanged listing; that works because nlohmann's default json object keeps its keys sorted.
std::string listingJson(const RoomListing& listing) {
  return json{{"name", listing.name},
              {"playerCount", listing.playerCount},
              {"maxPlayers", listing.maxPlayers},
              {"isOpen", listing.isOpen},
              {"isVisible", listing.isVisible},
              {"properties", propertiesJson(listing.lobbyProperties)}}
      .dump();
}

// A listing as this system wrote it into Redis; false for anything else.
bool readListing(const std::string& text, RoomListing& listing) {
  // With exceptions off, broken text yields a discarded value, which is not an object and so is
  // refused by the next check.
  json object = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!object.is_object()) return false;
  auto name = object.find("name");
  auto count = object.find("playerCount");
  auto max = object.find("maxPlayers");
  auto open = object.find("isOpen");
  auto visible = object.find("isVisible");
  auto properties = object.find("properties");
  // Types are checked before any get, because get throws on a wrong type. Up to this return the
  // listing is untouched.
  if (name == object.end() || !name->is_string() || count == object.end() || !count->is_number_integer() ||
      max == object.end() || !max->is_number_integer() || open == object.end() || !open->is_boolean() ||
      visible == object.end() || !visible->is_boolean() || properties == object.end() || !properties->is_object()) {
    return false;
  }
  listing.name = name->get<std::string>();
  listing.playerCount = count->get<int>();
  listing.maxPlayers = max->get<int>();
  listing.isOpen = open->get<bool>();
  listing.isVisible = visible->get<bool>();
  // A property may be a string or an integer; a null, boolean, fraction or nested value rejects
  // the whole listing. The fields above are filled by then, so the caller must discard the listing
  // on false.
  for (const auto& [key, value] : properties->items()) {
    if (value.is_string()) {
      listing.lobbyProperties.emplace(key, value.get<std::string>());
    } else if (value.is_number_integer()) {
      listing.lobbyProperties.emplace(key, value.get<std::int32_t>());
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// The registered callback captures this, so the registration must not outlast the object.
RedisLobby::RedisLobby(redis::RedisNode& node) : node_(node), connection_(node.address()) {
  listener_ = node.onLeaseRegained([this] { restore(); });
}

// The destructor body runs before the members are destroyed, so the callback is unregistered while
// mutex_, connection_ and own_ still exist.
RedisLobby::~RedisLobby() { node_.forget(listener_); }

// Replays own_ through kRestore. A room still recorded for this node is left as it is; a dropped
// one is created again with a new order number, which puts it behind the rooms already listed.
// Promised seats deleted by the drop do not come back. Reply 0 means that another live node holds
// the name by now.
void RedisLobby::restore() {
  std::lock_guard lock(mutex_);
  for (const auto& [key, listing] : own_) {
    // A room that was claimed but not published is sent with an empty listing, so create stores it
    // as unpublished and searches keep passing over it.
    auto reply = run(kRestore, key.first, {key.second, node_.id(), listing ? listingJson(*listing) : std::string()});
    if (reply && reply->integer == 0) {
      logLine(LogLevel::Warn, "redis_room_name_lost", {{"room", key.second}, {"version", key.first.substr(0, 32)}});
    }
  }
}

// The caller must hold mutex_, since connection_ and lastFailureLog_ are used here without
// locking. An error reply ends like a missing one, so callers need not check a returned reply for
// errors.
std::optional<Reply> RedisLobby::run(const Script& script, const std::string& appVersion,
                                     std::vector<std::string> args) const {
  // Callers pass just the script's own arguments. Claiming "abc" for version "1.2" gives ARGV =
  // prefix, "1.2", "abc", node id, and the prelude builds V as "3:1.2".
  args.insert(args.begin(), {redis::kKeyPrefix, appVersion});
  auto reply = connection_.run(script, args);
  if (reply && !reply->isError()) return reply;
  // A Redis that is down fails every call: one line a second says so.
  const auto now = std::chrono::steady_clock::now();
  // The time moves on a logged failure alone. With failures at 10.0, 10.4 and 11.2 seconds, the
  // first and the third are logged.
  if (now - lastFailureLog_ > std::chrono::seconds(1)) {
    lastFailureLog_ = now;
    logLine(LogLevel::Error, "redis_lobby_failed", {{"error", reply ? reply->text.substr(0, 200) : connection_.lastError()}});
  }
  return std::nullopt;
}

bool RedisLobby::claim(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto reply = run(kClaim, appVersion, {name, node_.id()});
  // False covers both a failed call and a name held by a live room, even one of this same node.
  if (!reply || reply->integer != 1) return false;
  // The empty optional marks a room as claimed but not yet published; record fills it in.
  own_[{appVersion, name}] = std::nullopt;
  return true;
}

// Shared by both publish methods. With seated set, kPublish removes one promise and stores the new
// listing in the same script, so a search sees the player counted once: in a room for two with one
// player and one promise, 1 + 1 becomes 2 + 0, with no moment at 1 + 0 or 2 + 1.
void RedisLobby::record(const std::string& appVersion, const RoomListing& listing, bool seated) {
  std::lock_guard lock(mutex_);
  // The copy in own_ is updated before the call and whatever its outcome, so restore works from
  // the latest listing even if Redis missed it.
  if (auto mine = own_.find({appVersion, listing.name}); mine != own_.end()) mine->second = listing;
  run(kPublish, appVersion, {listing.name, node_.id(), listingJson(listing), seated ? "1" : "0"});
}

void RedisLobby::publish(const std::string& appVersion, const RoomListing& listing) {
  record(appVersion, listing, /*seated=*/false);
}

// For a player who arrives on a promise. Promises are not tied to players: the script takes away
// the one that would lapse first.
void RedisLobby::publishSeated(const std::string& appVersion, const RoomListing& listing) {
  record(appVersion, listing, /*seated=*/true);
}

void RedisLobby::release(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  // Forgotten before the call, so a later restore cannot bring the room back. The script then
  // drops the record only if it still names this node, which spares a room another node has since
  // made under the same name.
  own_.erase({appVersion, name});
  run(kRelease, appVersion, {name, node_.id()});
}

// Takes back the promise that would lapse first, without changing the listing or the revision.
// With no promise left the script does nothing.
void RedisLobby::withdrawSeat(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  run(kWithdraw, appVersion, {name});
}

// Despite the name, the rooms come oldest first. Promised seats count as taken, and maxPlayers 0
// accepts any room size. Expected properties must agree in type as well as value, so the number 1
// does not match the text "1". Nothing is reserved: a returned room may fill up before it is
// joined.
std::vector<std::string> RedisLobby::findRandom(const std::string& appVersion, const Properties& expected,
                                                int maxPlayers, std::size_t limit) const {
  std::lock_guard lock(mutex_);
  auto reply = run(kFind, appVersion,
                   {propertiesJson(expected).dump(), std::to_string(maxPlayers), std::to_string(limit)});
  std::vector<std::string> names;
  if (!reply) return names;
  for (const auto& element : reply->elements) names.push_back(element.textOr());
  return names;
}

// Search, creation and promise happen in one script, so simultaneous searches share a new room
// instead of each making one. If fresh allows two players, the first call creates the room (0
// players, 1 promise), the second fits since 0 + 1 < 2, and a third finds 0 + 2 and creates
// another.
Lobby::Seat RedisLobby::promiseSeat(const std::string& appVersion, const Properties& expected, int maxPlayers,
                                    const RoomListing& fresh, const std::function<std::string()>& newName) {
  const std::string wanted = propertiesJson(expected).dump();
  std::lock_guard lock(mutex_);
  // A fresh name is taken only if some node made that very name a moment ago.
  for (int attempt = 0; attempt < 8; ++attempt) {
    RoomListing listing = fresh;
    // newName runs on each attempt, even if an existing room is then chosen. It is called with
    // mutex_ held, so it must not call back into this lobby, which would lock the same mutex
    // again.
    listing.name = newName();
    listing.playerCount = 0;
    auto reply = run(kPromise, appVersion,
                     {wanted, std::to_string(maxPlayers), node_.id(), listingJson(listing), listing.name,
                      std::to_string(kSeatHold.count())});
    // Each outcome of kPromise has four elements; anything else counts as a failure and gives an
    // empty seat.
    if (!reply || reply->elements.size() != 4) return Seat{};
    const auto outcome = reply->elements[3].integer;
    // No room fitted and the proposed name belongs to a live room, so the whole search runs again
    // with another name.
    if (outcome == 2) continue;
    Seat seat;
    seat.name = reply->elements[0].textOr();
    seat.created = outcome == 1;
    if (seat.created) {
      listing.name = seat.name;
      // Stored with its listing rather than as merely claimed, because the script has already
      // published the room.
      own_[{appVersion, seat.name}] = listing;
    }
    // The url is set just for a room on another node; for a room here it keeps its default, which
    // tells the caller to stay.
    if (reply->elements[1].textOr() != node_.id()) seat.url = reply->elements[2].textOr();
    return seat;
  }
  return Seat{};
}

// The empty string stands for three cases: Redis failed, no live room has the name, or the room is
// on this node. The lookup can also write, as it drops a room whose node's lease ran out.
std::string RedisLobby::nodeOf(const std::string& appVersion, const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto reply = run(kNodeOf, appVersion, {name});
  if (!reply || reply->elements.size() != 2 || reply->elements[0].textOr() == node_.id()) return {};
  return reply->elements[1].textOr();
}

// accounts is the full new set for the room, not an addition. An old entry is deleted only while
// it still names this room and node, so an account that another room holds by now keeps that
// entry.
void RedisLobby::listHeldSeats(const std::string& appVersion, const std::string& name,
                               const std::vector<std::string>& accounts) {
  std::lock_guard lock(mutex_);
  auto& listed = held_[{appVersion, name}];
  // The count of old accounts tells the script where the new ones begin, so the old must come
  // first. Going from {a, b} to {b, c} sends 2, a, b, b, c: a and b are deleted, then b and c
  // written with a fresh expiry.
  std::vector<std::string> args{name, node_.id(), std::to_string(kHeldSeatKept.count()), std::to_string(listed.size())};
  args.insert(args.end(), listed.begin(), listed.end());
  args.insert(args.end(), accounts.begin(), accounts.end());
  // A failed write is logged by run; the room's own node still answers for its seats.
  run(kListHeld, appVersion, std::move(args));
  if (accounts.empty()) {
    // This ends the life of the reference listed, so it must not be used after this branch.
    held_.erase({appVersion, name});
  } else {
    listed = accounts;
  }
}

// Gives the room's name, or an empty string when Redis failed, no valid entry exists or the room
// is on this node. The script ignores an entry whose room is gone or has moved to another node.
std::string RedisLobby::heldSeatOf(const std::string& appVersion, const std::string& account) const {
  std::lock_guard lock(mutex_);
  auto reply = run(kHeldOf, appVersion, {account});
  if (!reply || reply->elements.size() != 2 || reply->elements[1].textOr() == node_.id()) return {};
  return reply->elements[0].textOr();
}

// The caller must hold mutex_. Element 0 of the reply is the revision and the rest are listings;
// an unreadable listing is logged and left out, and the others are still returned.
std::optional<RedisLobby::ListRead> RedisLobby::readList(const std::string& appVersion) const {
  auto reply = run(kList, appVersion, {});
  if (!reply || reply->elements.empty()) return std::nullopt;
  ListRead read;
  read.revision = reply->elements[0].textOr();
  for (auto element = reply->elements.begin() + 1; element != reply->elements.end(); ++element) {
    RoomListing listing;
    if (readListing(element->textOr(), listing)) {
      read.rooms.push_back(std::move(listing));
    } else {
      logLine(LogLevel::Warn, "redis_lobby_bad_listing", {{"version", appVersion.substr(0, 32)}});
    }
  }
  return read;
}

// Must give the same bytes as revKey in the prelude, or takeChanges would watch a key that no
// script raises. Version "1.2" gives the prefix followed by "rev:3:1.2".
std::string RedisLobby::revisionKey(const std::string& appVersion) {
  return std::string(redis::kKeyPrefix) + "rev:" + std::to_string(appVersion.size()) + ":" + appVersion;
}

std::vector<RoomListing> RedisLobby::list(const std::string& appVersion) const {
  std::lock_guard lock(mutex_);
  // The first list of a version is where its changes start from.
  const bool first = watched_.insert(appVersion).second;
  auto read = readList(appVersion);
  if (!read) return {};
  // Later calls leave the baseline alone; otherwise changes they happened to read would never be
  // reported by takeChanges. If the first read failed there is no baseline, and the next
  // successful takeChanges reports every listed room as new.
  if (first) {
    Seen& seen = seen_[appVersion];
    seen.revision = read->revision;
    seen.readAt = std::chrono::steady_clock::now();
    for (const auto& listing : read->rooms) seen.rooms.emplace(listing.name, listing);
  }
  return std::move(read->rooms);
}

// Compares each watched version's current list with the one last reported. On a failed read seen_
// stays as it was, so the differences come out in a later call.
std::vector<LobbyChange> RedisLobby::takeChanges() {
  std::lock_guard lock(mutex_);
  std::vector<LobbyChange> changes;
  const auto now = std::chrono::steady_clock::now();
  for (const auto& version : watched_) {
    Seen& seen = seen_[version];
    auto revision = connection_.command({"GET", revisionKey(version)});
    if (!revision) continue;
    // A lease running out does not raise the revision by itself; the room is dropped when a script
    // meets it. So an unchanged revision is trusted for half a lease: with a lease of 20 seconds
    // the list is read again after 10.
    if (revision->textOr() == seen.revision && now - seen.readAt < node_.lease() / 2) continue;
    auto read = readList(version);
    if (!read) continue;
    // Taken from the list's own script rather than from the GET above, since a change may have
    // come between the two.
    seen.revision = read->revision;
    seen.readAt = now;
    std::map<std::string, RoomListing> current;
    for (auto& listing : read->rooms) {
      std::string name = listing.name;
      current.emplace(std::move(name), std::move(listing));
    }
    for (const auto& [name, listing] : current) {
      auto before = seen.rooms.find(name);
      if (before == seen.rooms.end() || !(before->second == listing)) changes.push_back({version, listing, false});
    }
    // A room also counts as gone when it was hidden, because kList leaves invisible rooms out.
    // Just the name is set in the reported listing.
    for (const auto& [name, listing] : seen.rooms) {
      if (current.count(name) == 0) {
        RoomListing gone;
        gone.name = name;
        changes.push_back({version, std::move(gone), true});
      }
    }
    // Replaced after both loops, which still need the old rooms to compare with.
    seen.rooms = std::move(current);
  }
  return changes;
}

// Includes rooms that are claimed but not yet published.
std::size_t RedisLobby::roomCount() const {
  std::lock_guard lock(mutex_);
  return own_.size();
}

}  // namespace quorvana::server::rooms
