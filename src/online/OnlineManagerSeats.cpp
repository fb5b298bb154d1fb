// The online manager's opponent seats: each arriving player's backend data fills his slot,
// and the seat list of the start events makes every device start with the master's seats.
//
// Seat assignment never gives up: a data fetch that fails, a record that lacks a key, or a
// picture that cannot be fetched seats the player with the default name and built-in avatar 0,
// so a room always fills and its match always starts. A reply for a player who has left in
// the meantime, or for another room, seats nobody.
#include <algorithm>
#include <set>

#include "match/MatchEventText.h"
#include "online/OnlineScreens.h"
#include "online/OnlineManager.h"
#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/Avatars.h"
#include "state/GameManager.h"
#include "state/MyPlayerData.h"
#include "state/PlayerObject.h"
#include "state/StaticGameVariablesController.h"

namespace quorvana {
namespace {

// This device and three opponents, which is why the opponent lists are three long.
constexpr std::size_t kMaxSeats = 4;

// A room name as the service allows it: 1-64 printable ASCII characters without blanks.
bool validPlayerName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  // The semicolon is barred because it separates the ids in a seat list. Bytes above 127 fail as
  // well: they are negative where char is signed and too large where it is not.
  return std::all_of(name.begin(), name.end(), [](char c) { return c > ' ' && c < 127 && c != ';'; });
}

}  // namespace

int OnlineManager::GetFirstFreeSlot() const {
  const GameManager& gm = GameManager::Instance(world());
  for (std::size_t i = 0; i < gm.opponentsIDs.size(); ++i)
    if (gm.opponentsIDs[i].empty()) return static_cast<int>(i);
  // Slot 0 is also the answer when the slots are full, so a caller has to check that the slot it
  // gets is really empty.
  return 0;
}

// Looks in this manager's own pictures first, then in the shared variables, and gives an empty
// picture if neither has one. The index is clamped: with 20 pictures, 25 becomes 19 and -3 becomes
// 0.
Picture OnlineManager::builtIn(int index) const {
  if (!avatarSprites.empty())
    return avatarSprites[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(avatarSprites.size()) - 1))];
  if (auto* variables = StaticGameVariablesController::find(world()); variables && !variables->avatars.empty())
    return variables->avatars[static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(variables->avatars.size()) - 1))];
  return Picture{};
}

void OnlineManager::requestOpponentData(int slot, const std::string& id) {
  BackendService* service = backend();
  if (!service) {
    seatWithDefaults(slot, id);
    return;
  }
  Ref<OnlineManager> self(this);
  // Copied now and compared in the reply, since the same slot number may belong to another room's
  // player by then.
  const std::uint64_t epoch = roomEpoch_;
  service->getUserData(id, [self, epoch, slot, id](BackendResult result, std::optional<UserData> data) {
    OnlineManager* online = self.get();
    if (!online) return;
    WorldScope scope(online->world());
    if (online->roomEpoch_ != epoch) {
      online->log().write("Dropped the data of " + id + ": asked for in another room");
      return;
    }
    if (!result.ok || !data) {
      online->log().write("Get user data error: " + result.error);
      // Goes through assignSeat rather than straight to the defaults, so that a player who left in
      // the meantime is not seated by a failed request.
      online->assignSeat(slot, id, std::nullopt);
      return;
    }
    online->assignSeat(slot, id, data);
  });
}

void OnlineManager::assignSeat(int slot, const std::string& id, const std::optional<UserData>& data) {
  GameManager& gm = GameManager::Instance(world());
  if (gm.opponentsIDs[static_cast<std::size_t>(slot)] != id) return;  // he left before his data came
  if (!data) {
    seatWithDefaults(slot, id);
    return;
  }
  const auto loggedType = data->find("LoggedType");
  // A Facebook record may lack the name: it goes on and gets the default name in getOpponentData,
  // keeping its picture. Another record without a name gets both defaults.
  if (loggedType == data->end() || (loggedType->second != "Facebook" && !data->count(MyPlayerData::PlayerName))) {
    log().write("ERROR");
    seatWithDefaults(slot, id);
    return;
  }
  const auto avatar = data->find(MyPlayerData::AvatarIndexKey);
  const std::string stored = avatar == data->end() ? std::string("0") : avatar->second;
  const bool fbAvatar = stored == "fb";
  // The picture count passed on is at least 1, even when no sprites are loaded.
  const int avatarIndex = fbAvatar ? 0 : avatarIndexFor(stored, std::max<std::size_t>(avatarSprites.size(), 1));
  getOpponentData(*data, slot, fbAvatar, avatarIndex, id);
}

void OnlineManager::getOpponentData(const UserData& data, int index, bool fbAvatar, int avatarIndex, const std::string& id) {
  GameManager& gm = GameManager::Instance(world());
  const auto slot = static_cast<std::size_t>(index);
  const auto name = data.find(MyPlayerData::PlayerName);
  // The name is stored before the picture is settled, because joinedSeat reads both from the slot
  // and may run only after a download.
  gm.opponentsNames[slot] = name == data.end() ? kDefaultOpponentName : name->second;
  const auto url = data.find("PlayerAvatarUrl");
  // A record marked "fb" without an address falls through to built-in picture 0, the index
  // assignSeat passes for it.
  if (fbAvatar && url != data.end()) {
    loadImageOpponent(url->second, index, id);
    return;
  }
  gm.opponentsAvatars[slot] = builtIn(avatarIndex);
  joinedSeat(index, id);
}

void OnlineManager::loadImageOpponent(const std::string& url, int index, const std::string& id) {
  GameManager& gm = GameManager::Instance(world());
  if (!downloadPicture) {
    gm.opponentsAvatars[static_cast<std::size_t>(index)] = builtIn(0);
    joinedSeat(index, id);
    return;
  }
  Ref<OnlineManager> self(this);
  const std::uint64_t epoch = roomEpoch_;
  downloadPicture(url, [self, epoch, index, id](std::optional<Picture> picture) {
    OnlineManager* online = self.get();
    if (!online || online->roomEpoch_ != epoch) return;
    WorldScope scope(online->world());
    GameManager& registry = GameManager::Instance(online->world());
    // The download is a second wait after the data request, so the room and the slot's holder are
    // both checked again before the picture is stored.
    if (registry.opponentsIDs[static_cast<std::size_t>(index)] != id) return;
    if (!picture) online->log().write("Picture of " + id + " could not be fetched");
    registry.opponentsAvatars[static_cast<std::size_t>(index)] = picture ? *picture : online->builtIn(0);
    online->joinedSeat(index, id);
  });
}

void OnlineManager::seatWithDefaults(int slot, const std::string& id) {
  GameManager& gm = GameManager::Instance(world());
  gm.opponentsNames[static_cast<std::size_t>(slot)] = kDefaultOpponentName;
  gm.opponentsAvatars[static_cast<std::size_t>(slot)] = builtIn(0);
  joinedSeat(slot, id);
}

// The seating paths for arriving players end here, with name and picture already in the slot. They
// are remembered by id before the screen is told, so takeSeatsFrom can find them even if the slot
// is later emptied.
void OnlineManager::joinedSeat(int slot, const std::string& id) {
  GameManager& gm = GameManager::Instance(world());
  rememberOpponent(id, gm.opponentsNames[static_cast<std::size_t>(slot)], gm.opponentsAvatars[static_cast<std::size_t>(slot)]);
  if (SeatsView* seats = screen()) seats->PlayerJoined(slot, id);
}

void OnlineManager::rememberOpponent(const std::string& id, const std::string& name, const Picture& avatar) {
  // One entry per id: a player seated again updates his entry instead of adding a second.
  for (SeenOpponent& seen : seen_)
    if (seen.id == id) {
      seen.name = name;
      seen.avatar = avatar;
      return;
    }
  seen_.push_back({id, name, avatar});
}

// ---------------------------------------------------------------- the start's seat list

std::string OnlineManager::startSeatList() const {
  const GameManager& gm = GameManager::Instance(world());
  // The sender comes first, then the opponents in slot order with empty slots left out: account A
  // with slots B, empty, C gives "A;B;C".
  std::string list = accountId;
  for (const std::string& id : gm.opponentsIDs)
    if (!id.empty()) list += ";" + id;
  return list;
}

bool OnlineManager::takeSeatsFrom(const std::string& list) {
  const std::vector<std::string> ids = splitEventText(list);
  std::set<std::string> unique;
  // The whole list is checked before a seat is touched, so a return of false leaves the current
  // seats as they were. An id that appears twice makes the list unreadable.
  for (const std::string& id : ids)
    if (!validPlayerName(id) || !unique.insert(id).second) {
      log().write("Unreadable seat list: " + list.substr(0, 300));
      return false;
    }
  // At most four different ids, this device's among them, leave no more than three others, so k
  // below stays within the three slots.
  if (ids.size() > kMaxSeats || !unique.count(accountId)) {
    log().write("Seat list without this device: " + list.substr(0, 300));
    return false;
  }
  GameManager& gm = GameManager::Instance(world());
  std::vector<std::string> names(3), slots(3);
  std::vector<Picture> avatars(3);
  std::size_t k = 0;
  for (const std::string& id : ids) {
    // The others keep the list's order: from "A;B;C;D", device C fills its slots with A, B and D.
    if (id == accountId) continue;
    slots[k] = id;
    const auto old = std::find(gm.opponentsIDs.begin(), gm.opponentsIDs.end(), id);
    const auto seen = std::find_if(seen_.begin(), seen_.end(), [&](const SeenOpponent& s) { return s.id == id; });
    // Current seats are preferred, then opponents seen earlier in this room; only an id unknown to
    // both gets a new look. This reads the old lists, so they may be replaced only after the loop.
    if (old != gm.opponentsIDs.end()) {
      const auto j = static_cast<std::size_t>(old - gm.opponentsIDs.begin());
      names[k] = gm.opponentsNames[j];
      avatars[k] = gm.opponentsAvatars[j];
    } else if (seen != seen_.end()) {
      names[k] = seen->name;
      avatars[k] = seen->avatar;
    } else if (PlayerObject::isBotId(id)) {
      // A computer seat this device has not shown yet gets its name and picture now.
      const int count = static_cast<int>(avatarSprites.size());
      // The upper bound count - 2 leaves the last picture out of the draw: ten pictures give
      // bounds 0 and 8. With fewer than two, index 0 is used.
      avatars[k] = builtIn(count >= 2 ? random().between(0, count - 2) : 0);
      names[k] = "Guest" + std::to_string(random().between(100000, 999998));
    } else {
      names[k] = kDefaultOpponentName;
      avatars[k] = builtIn(0);
    }
    // A current seat can be known by id while its data is still on the way, so its empty name or
    // picture is filled in here.
    if (names[k].empty()) names[k] = kDefaultOpponentName;
    if (avatars[k].empty()) avatars[k] = builtIn(0);
    ++k;
  }
  // Slots left unfilled hold an empty id and count as free. If an id moved to another slot, a
  // reply still under way for its old one no longer matches and is dropped.
  gm.opponentsIDs = std::move(slots);
  gm.opponentsNames = std::move(names);
  gm.opponentsAvatars = std::move(avatars);
  log().write("Seats from the master client: " + list);
  return true;
}

}  // namespace quorvana
