/*
 * Keeps the rooms of all app versions in one map ordered by version and then name, guarded by one
 * mutex. A room enters by claim() or promiseSeat(), becomes findable once record() has published
 * its listing, and leaves by release(). Seats promised to players still on their way are counted
 * beside the listing. Changes to what the lobby shows collect in changes_, which takeChanges()
 * empties.
 */
#include "server/rooms/InMemoryLobby.h"

#include <algorithm>

namespace quorvana::server::rooms {

namespace {

bool listed(const RoomListing& listing) { return listing.isVisible; }

bool matches(const RoomListing& listing, int promised, const Properties& expected, int maxPlayers) {
  // Promised seats count as taken: with 4 places, 2 players and 2 promises the room is full,
  // though its listing shows only 2.
  if (!listing.isOpen || !listing.isVisible || listing.playerCount + promised >= listing.maxPlayers) return false;
  // A maxPlayers of 0 asks for no particular size.
  if (maxPlayers != 0 && listing.maxPlayers != maxPlayers) return false;
  // Only the expected properties are compared; others in the listing don't matter, and an empty
  // set matches every room.
  for (const auto& [key, value] : expected) {
    auto it = listing.lobbyProperties.find(key);
    if (it == listing.lobbyProperties.end() || it->second != value) return false;
  }
  return true;
}

}  // namespace

std::map<std::string, RoomListUpdate> updatesByVersion(std::vector<LobbyChange> changes) {
  std::map<std::string, RoomListUpdate> byVersion;
  for (auto& change : changes) {
    auto& update = byVersion[change.appVersion];
    if (change.removed) {
      update.removed.push_back(std::move(change.listing.name));
    } else {
      update.changed.push_back(std::move(change.listing));
    }
  }
  return byVersion;
}

bool InMemoryLobby::claim(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  // The new entry holds the name at once but stays out of searches and lists until its first
  // publish. A name already taken leaves the existing entry as it was.
  auto [it, inserted] = rooms_.try_emplace(Key{appVersion, name});
  if (inserted) {
    it->second.order = nextOrder_++;
    it->second.listing.name = name;
  }
  return inserted;
}

void InMemoryLobby::publish(const std::string& appVersion, const RoomListing& listing) {
  std::lock_guard lock(mutex_);
  record(appVersion, listing, /*seated=*/false);
}

void InMemoryLobby::publishSeated(const std::string& appVersion, const RoomListing& listing) {
  std::lock_guard lock(mutex_);
  record(appVersion, listing, /*seated=*/true);
}

void InMemoryLobby::withdrawSeat(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(Key{appVersion, name});
  // A promise is not part of the listing, so giving one back notes no change. The check against
  // zero keeps a surplus withdrawal from making room that isn't there.
  if (it != rooms_.end() && it->second.promised > 0) --it->second.promised;
}

Lobby::Seat InMemoryLobby::promiseSeat(const std::string& appVersion, const Properties& expected, int maxPlayers,
                                       const RoomListing& fresh, const std::function<std::string()>& newName) {
  // One lock spans the search and the promise, so two callers can't both be given the last seat.
  std::lock_guard lock(mutex_);
  Entry* oldest = nullptr;
  std::string oldestName;
  // The empty name sorts before all others, so the walk starts at the version's first room and
  // ends where the next version begins.
  for (auto it = rooms_.lower_bound(Key{appVersion, ""}); it != rooms_.end() && it->first.first == appVersion; ++it) {
    Entry& entry = it->second;
    if (!entry.published || !matches(entry.listing, entry.promised, expected, maxPlayers)) continue;
    // The map is sorted by name, so the oldest room has to be found by its order number.
    if (!oldest || entry.order < oldest->order) {
      oldest = &entry;
      oldestName = it->first.second;
    }
  }
  if (oldest) {
    ++oldest->promised;
    return Seat{oldestName, false};
  }
  std::string name;
  // Repeats until a name is free within this version. newName runs with the mutex held, and one
  // that gave only taken names would keep the loop from ending.
  do name = newName();
  while (rooms_.count(Key{appVersion, name}) != 0);
  auto [it, inserted] = rooms_.try_emplace(Key{appVersion, name});
  it->second.order = nextOrder_++;
  // The new room starts with its creator's seat promised and is published empty right away, so the
  // next caller can join it. With 2 places, the second caller is promised the other seat (0 + 2 is
  // full) and a third gets a new room.
  it->second.promised = 1;
  RoomListing listing = fresh;
  listing.name = name;
  listing.playerCount = 0;
  record(appVersion, listing, /*seated=*/false);
  return Seat{name, true};
}

// Expects mutex_ to be held by the caller.
void InMemoryLobby::record(const std::string& appVersion, const RoomListing& listing, bool seated) {
  auto it = rooms_.find(Key{appVersion, listing.name});
  if (it == rooms_.end()) return;  // released meanwhile: the room is gone
  Entry& entry = it->second;
  // Comes before the check for an unchanged listing, so the promise is used up even when there is
  // nothing new to publish. A player who sits down moves from promised to playerCount, and the sum
  // stays the same.
  if (seated && entry.promised > 0) --entry.promised;
  if (entry.published && entry.listing == listing) return;
  // Read before the listing is overwritten, as noteChange() needs the old visibility to tell a
  // room that was hidden from one that never showed.
  const bool wasListed = entry.published && listed(entry.listing);
  entry.published = true;
  entry.listing = listing;
  noteChange(it->first, &entry, wasListed);
}

void InMemoryLobby::release(const std::string& appVersion, const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = rooms_.find(Key{appVersion, name});
  if (it == rooms_.end()) return;
  const bool wasListed = it->second.published && listed(it->second.listing);
  // Copied because erasing the entry also destroys the key that the iterator points to.
  Key key = it->first;
  rooms_.erase(it);
  noteChange(key, nullptr, wasListed);
}

// Keeps one pending change per room, the latest replacing any earlier one. A visible room is noted
// as changed; one that was visible and is now hidden or released is noted as removed, with only
// its name. A room that was hidden before and after notes nothing.
void InMemoryLobby::noteChange(const Key& key, const Entry* entry, bool wasListed) {
  if (entry && listed(entry->listing)) {
    changes_.insert_or_assign(key, LobbyChange{key.first, entry->listing, false});
  } else if (wasListed) {
    RoomListing gone;
    gone.name = key.second;
    changes_.insert_or_assign(key, LobbyChange{key.first, std::move(gone), true});
  }
}

// Gives the matching rooms oldest first, at most limit of them. No seat is promised here, so a
// room may have filled up by the time the caller tries to join.
std::vector<std::string> InMemoryLobby::findRandom(const std::string& appVersion, const Properties& expected,
                                                   int maxPlayers, std::size_t limit) const {
  std::vector<std::pair<std::uint64_t, std::string>> found;
  {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.lower_bound(Key{appVersion, ""}); it != rooms_.end() && it->first.first == appVersion;
         ++it) {
      if (it->second.published && matches(it->second.listing, it->second.promised, expected, maxPlayers)) {
        found.emplace_back(it->second.order, it->first.second);
      }
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (std::size_t i = 0; i < found.size() && i < limit; ++i) names.push_back(std::move(found[i].second));
  return names;
}

std::vector<RoomListing> InMemoryLobby::list(const std::string& appVersion) const {
  std::vector<std::pair<std::uint64_t, RoomListing>> found;
  {
    std::lock_guard lock(mutex_);
    for (auto it = rooms_.lower_bound(Key{appVersion, ""}); it != rooms_.end() && it->first.first == appVersion;
         ++it) {
      // Visibility alone decides here, so closed and full rooms are listed too, unlike in
      // findRandom().
      if (it->second.published && listed(it->second.listing)) found.emplace_back(it->second.order, it->second.listing);
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RoomListing> rooms;
  rooms.reserve(found.size());
  for (auto& entry : found) rooms.push_back(std::move(entry.second));
  return rooms;
}

std::vector<LobbyChange> InMemoryLobby::takeChanges() {
  std::map<Key, LobbyChange> taken;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the pending set and keeps the lock short. Each change is handed out once,
    // so a caller that drops the result loses it.
    taken.swap(changes_);
  }
  std::vector<LobbyChange> changes;
  changes.reserve(taken.size());
  for (auto& entry : taken) changes.push_back(std::move(entry.second));
  return changes;
}

std::size_t InMemoryLobby::roomCount() const {
  // Counts the rooms of all versions, including those claimed but not yet published.
  std::lock_guard lock(mutex_);
  return rooms_.size();
}

}  // namespace quorvana::server::rooms
