/*
 * Holds the state of one room and the rules for changing it: members, master, properties and
 * limits. Operations check first, then change the room and append the resulting messages to the
 * caller's Outbox, in the order clients should get them; nothing is sent or published to a lobby
 * here. The constructor does not validate, so validateOptions belongs before it. listing and
 * snapshot are copies of the current state, so they have to be taken again after a change.
 */
#include "server/rooms/Room.h"

#include <algorithm>
#include <random>

namespace quorvana::server::rooms {

namespace {

// A key must pass the name rules and its own length limit, so the smaller of the two limits
// applies.
bool validKey(std::string_view key, const RoomLimits& limits) {
  return validName(key, limits) && key.size() <= limits.maxKeyBytes;
}

// Only text counts; an integer or an empty value is 0 bytes.
std::size_t textBytes(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  return text ? text->size() : 0;
}

// Bounds of a whole property set: count, key form, text sizes and total size.
bool validProperties(const Properties& properties, const RoomLimits& limits) {
  if (properties.size() > limits.maxProperties) return false;
  std::size_t total = 0;
  for (const auto& [key, value] : properties) {
    if (!validKey(key, limits) || textBytes(value) > limits.maxTextBytes) return false;
    // Key and text both count towards the total: {"a": "xyz", "b": 7} makes 1 + 3 + 1 + 0 = 5
    // bytes.
    total += key.size() + textBytes(value);
  }
  return total <= limits.maxPropertyBytes;
}

}  // namespace

// update refuses these keys to players, while setServiceProperties writes without asking here. A
// new key that players must not change has to be added to this list.
bool fixedPropertyKey(std::string_view key) {
  // m and pc carry the stake the room was advertised with, which the books charge; v and fp
  // the rules and first player every member joined for; dc and mi the referee's; sw whether
  // friends may watch (the host's, at the room's creation) and wc how many watch (the server's).
  return key == "m" || key == "pc" || key == "v" || key == "fp" || key == "dc" || key == "mi" || key == "sw" ||
         key == "wc";
}

std::string_view errorCode(RoomError error) {
  switch (error) {
    case RoomError::None: return "None";
    case RoomError::NameTaken: return "NameTaken";
    case RoomError::NotFound: return "NotFound";
    case RoomError::Full: return "Full";
    case RoomError::Closed: return "Closed";
    case RoomError::NoMatch: return "NoMatch";
    case RoomError::NotInRoom: return "NotInRoom";
    case RoomError::AlreadyInRoom: return "AlreadyInRoom";
    case RoomError::NameInUse: return "NameInUse";
    case RoomError::BadEventCode: return "BadEventCode";
    case RoomError::BadContent: return "BadContent";
    case RoomError::BadOptions: return "BadOptions";
    case RoomError::BadProperties: return "BadProperties";
    case RoomError::BadName: return "BadName";
    case RoomError::FixedProperty: return "FixedProperty";
  }
  // Reached only by a value outside the enumerators handled above, as each of those returns.
  return "Unknown";
}

std::string_view errorReason(RoomError error) {
  switch (error) {
    case RoomError::None: return "";
    case RoomError::NameTaken: return "a room with this name already exists";
    case RoomError::NotFound: return "no room with this name";
    case RoomError::Full: return "the room is full";
    case RoomError::Closed: return "the room is closed";
    case RoomError::NoMatch: return "no open room matches";
    case RoomError::NotInRoom: return "not in a room";
    case RoomError::AlreadyInRoom: return "already in a room";
    case RoomError::NameInUse: return "a player of this name is already in the room";
    case RoomError::BadEventCode: return "event codes lie between 0 and 199";
    case RoomError::BadContent: return "event content is none, a 32-bit integer or a text within limits";
    case RoomError::BadOptions: return "room options out of bounds";
    case RoomError::BadProperties: return "room properties out of bounds";
    case RoomError::BadName: return "names are 1 to 64 printable characters";
    case RoomError::FixedProperty:
      return "the room's stake, rules and first player (m, pc, v, fp) are fixed when it is made, and dc and mi are "
             "the server's";
  }
  return "unknown error";
}

bool validName(std::string_view name, const RoomLimits& limits) {
  if (name.empty() || name.size() > limits.maxNameBytes) return false;
  // Allows the visible ASCII characters, without space or DEL. Bytes above 127 fail whether char
  // is signed or not: they are either negative and below ' ', or not below 127.
  return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127; });
}

// maxPlayers 0 is allowed and means no choice; the constructor turns it into the cap. A lobby key
// needs no property of that name, since the value may be set later.
RoomError validateOptions(const RoomOptions& options, const RoomLimits& limits) {
  if (options.maxPlayers < 0 || options.maxPlayers > limits.maxPlayersCap) return RoomError::BadOptions;
  if (options.lobbyKeys.size() > limits.maxLobbyKeys) return RoomError::BadOptions;
  for (const auto& key : options.lobbyKeys) {
    if (!validKey(key, limits)) return RoomError::BadOptions;
  }
  if (!validProperties(options.customProperties, limits)) return RoomError::BadProperties;
  return RoomError::None;
}

// Spells 64 random bits as 16 hex digits, lowest four bits first, so bits ending in 2f give a name
// starting with "f2". The generator is per thread and needs no lock. Whether the name is already
// in use is not checked here.
std::string generatedRoomName() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint64_t bits = random();
  std::string name(16, '0');
  for (char& c : name) {
    c = kHex[bits & 15];
    bits >>= 4;
  }
  return name;
}

// Both ends of the code range are allowed. The size limit matters for text alone, as textBytes
// gives 0 for other content.
RoomError validateEvent(int code, const EventContent& content, const RoomLimits& limits) {
  if (code < kMinEventCode || code > kMaxEventCode) return RoomError::BadEventCode;
  if (textBytes(content) > limits.maxTextBytes) return RoomError::BadContent;
  return RoomError::None;
}

Room::Room(std::string name, RoomOptions options, const RoomLimits& limits)
    : name_(std::move(name)), options_(std::move(options)), limits_(limits) {
  // Without this, admit would find a room with maxPlayers 0 full before its first player.
  if (options_.maxPlayers == 0) options_.maxPlayers = limits_.maxPlayersCap;
  // A property set to none at creation is only a declared key (a lobby key without value).
  std::erase_if(options_.customProperties,
                [](const auto& entry) { return std::holds_alternative<std::monostate>(entry.second); });
}

// The pointer leads into members_, so it must not be kept across a join or leave.
const Room::Member* Room::find(PeerId peer) const {
  for (const auto& member : members_) {
    if (member.peer == peer) return &member;
  }
  return nullptr;
}

std::vector<PeerId> Room::peersExcept(PeerId peer) const {
  std::vector<PeerId> peers;
  peers.reserve(members_.size());
  for (const auto& member : members_) {
    if (member.peer != peer) peers.push_back(member.peer);
  }
  return peers;
}

// Returns a reference, to a shared empty string for a peer that is not a member. A member's name
// has to be copied if it is needed after the member leaves.
const std::string& Room::nameOf(PeerId peer) const {
  static const std::string none;
  const Member* member = find(peer);
  return member ? member->info.name : none;
}

// An absent key, an integer and an empty text all give an empty string.
std::string Room::property(std::string_view key) const {
  auto it = options_.customProperties.find(key);
  if (it == options_.customProperties.end()) return {};
  const auto* text = std::get_if<std::string>(&it->second);
  return text ? *text : std::string();
}

// The fallback is also returned when the property exists but holds text.
std::int32_t Room::intProperty(std::string_view key, std::int32_t otherwise) const {
  auto it = options_.customProperties.find(key);
  if (it == options_.customProperties.end()) return otherwise;
  const auto* number = std::get_if<std::int32_t>(&it->second);
  return number ? *number : otherwise;
}

// Writes without the fixed-key and size checks of update, so the caller answers for both. An empty
// value is stored here, not treated as a removal. The message carries 0 where update puts the
// acting player's number, and the three nullopts mean that open, visible and maxPlayers are
// unchanged.
void Room::setServiceProperties(const Properties& properties, Outbox& out) {
  for (const auto& [key, value] : properties) options_.customProperties.insert_or_assign(key, value);
  out.push_back(Delivery{allPeers(), PropertiesChanged{properties, std::nullopt, std::nullopt, std::nullopt, 0}});
}

std::vector<PeerId> Room::allPeers() const {
  std::vector<PeerId> peers;
  peers.reserve(members_.size());
  for (const auto& member : members_) peers.push_back(member.peer);
  return peers;
}

// The creator gets in even if the options made the room closed; other players joining do not.
RoomError Room::join(PeerId peer, const std::string& playerName, Outbox& out, bool created) {
  return admit(peer, playerName, out, created, /*evenClosed=*/created);
}

// Skips just the closed check. A full room or a name in use still refuses, and the returning
// player gets a new actor number.
RoomError Room::rejoin(PeerId peer, const std::string& playerName, Outbox& out) {
  return admit(peer, playerName, out, /*created=*/false, /*evenClosed=*/true);
}

// All checks come before the first change, so a refused player uses up no actor number and leaves
// no message.
RoomError Room::admit(PeerId peer, const std::string& playerName, Outbox& out, bool created, bool evenClosed) {
  if (isMember(peer)) return RoomError::AlreadyInRoom;
  if (!evenClosed && !options_.isOpen) return RoomError::Closed;
  if (playerCount() >= options_.maxPlayers) return RoomError::Full;
  for (const auto& member : members_) {
    if (member.info.name == playerName) return RoomError::NameInUse;
  }
  Member member{peer, PlayerInfo{nextActorNumber_++, playerName}};
  // Must come before push_back, while an empty members_ still shows that this is the first player.
  if (members_.empty()) master_ = member.info.actorNumber;
  members_.push_back(member);
  if (members_.size() > 1) out.push_back(Delivery{peersExcept(peer), PlayerEntered{member.info}});
  // Built after the member was added, so the snapshot includes the player itself and, for the
  // first one, the right master.
  out.push_back(Delivery{{peer}, JoinedRoom{snapshot(peer), created}});
  return RoomError::None;
}

bool Room::leave(PeerId peer, Outbox& out) {
  auto it = std::find_if(members_.begin(), members_.end(), [&](const Member& m) { return m.peer == peer; });
  if (it == members_.end()) return false;
  // Copied before the erase, which ends the life of the entry; the messages below still need it.
  PlayerInfo gone = it->info;
  members_.erase(it);
  out.push_back(Delivery{{peer}, LeftRoom{name_}});
  if (members_.empty()) {
    // With no master set, the next player admitted to the empty room becomes master.
    master_ = 0;
    return true;
  }
  auto others = peersExcept(peer);
  // The others hear of the departure before the new master. If actors 1, 2 and 3 are present and 1
  // leaves, they get PlayerLeft for 1, then MasterChanged to 2.
  out.push_back(Delivery{others, PlayerLeft{gone}});
  if (gone.actorNumber == master_) {
    // members_ stays in actor number order, so the first one has the lowest number.
    master_ = members_.front().info.actorNumber;
    out.push_back(Delivery{std::move(others), MasterChanged{master_}});
  }
  return true;
}

// Forwards the event without storing it, so later joiners do not get it. The sender is not among
// the recipients; alone in the room, it gets None and no message is queued.
RoomError Room::raiseEvent(PeerId sender, int code, const EventContent& content, Outbox& out) const {
  const Member* member = find(sender);
  if (!member) return RoomError::NotInRoom;
  if (auto error = validateEvent(code, content, limits_); error != RoomError::None) return error;
  auto recipients = peersExcept(sender);
  if (!recipients.empty()) {
    out.push_back(Delivery{std::move(recipients), EventRaised{code, content, member->info.actorNumber}});
  }
  return RoomError::None;
}

// Takes effect as a whole or not at all: every check is done before the room is touched, the
// property limits on a merged copy.
RoomError Room::update(PeerId sender, const RoomUpdate& change, Outbox& out) {
  const Member* member = find(sender);
  if (!member) return RoomError::NotInRoom;
  // The new limit may not fall below the players present: with three inside, 2 is refused. Unlike
  // at creation, 0 does not stand for the cap.
  if (change.maxPlayers &&
      (*change.maxPlayers < playerCount() || *change.maxPlayers < 1 || *change.maxPlayers > limits_.maxPlayersCap)) {
    return RoomError::BadOptions;
  }
  for (const auto& entry : change.properties) {
    if (!validKey(entry.first, limits_)) return RoomError::BadProperties;
    if (fixedPropertyKey(entry.first)) return RoomError::FixedProperty;
  }
  // The limits apply to the merged set, since a small change can still push the total over. An
  // empty value removes its key and so makes space for others in the same update.
  Properties next = options_.customProperties;
  for (const auto& [key, value] : change.properties) {
    if (std::holds_alternative<std::monostate>(value)) {
      next.erase(key);
    } else {
      next.insert_or_assign(key, value);
    }
  }
  if (!validProperties(next, limits_)) return RoomError::BadProperties;

  options_.customProperties = std::move(next);
  if (change.isOpen) options_.isOpen = *change.isOpen;
  if (change.isVisible) options_.isVisible = *change.isVisible;
  if (change.maxPlayers) options_.maxPlayers = *change.maxPlayers;
  // The sender is told too. The properties go out as requested, with empty values left in, so
  // clients can see which keys were removed.
  out.push_back(Delivery{allPeers(), PropertiesChanged{change.properties, change.isOpen, change.isVisible,
                                                            change.maxPlayers, member->info.actorNumber}});
  return RoomError::None;
}

// Only properties named in lobbyKeys and currently set get into the listing; the others stay known
// to members alone.
RoomListing Room::listing() const {
  RoomListing listing{name_, playerCount(), options_.maxPlayers, options_.isOpen, options_.isVisible, {}};
  for (const auto& key : options_.lobbyKeys) {
    auto it = options_.customProperties.find(key);
    if (it != options_.customProperties.end()) listing.lobbyProperties.insert(*it);
  }
  return listing;
}

RoomSnapshot Room::snapshot(PeerId forPeer) const {
  RoomSnapshot snap;
  snap.name = name_;
  const Member* me = find(forPeer);
  // 0 when the peer is not a member; the rest of the snapshot is filled in all the same.
  snap.myActorNumber = me ? me->info.actorNumber : 0;
  snap.masterActorNumber = master_;
  snap.maxPlayers = options_.maxPlayers;
  snap.isOpen = options_.isOpen;
  snap.isVisible = options_.isVisible;
  snap.customProperties = options_.customProperties;
  snap.lobbyKeys = options_.lobbyKeys;
  snap.players.reserve(members_.size());
  for (const auto& member : members_) snap.players.push_back(member.info);
  return snap;
}

}  // namespace quorvana::server::rooms
