/*
 * Wraps a player's text map and turns its entries into numbers and strings, with a fallback where
 * there is no map or key. Building the local player's record also fills the name and avatar in the
 * running world's GameManager. Changes pass a filter for server-kept keys, then go to a
 * PlayerDataWriter if the world has one, otherwise into the map and on to the backend. The last
 * part converts between calendar time and the tick count stored for the wheel.
 */
#include "state/MyPlayerData.h"

#include <charconv>
#include <chrono>
#include <ctime>

#include "platform/core/World.h"
#include "platform/services/DeviceServices.h"
#include "state/Avatars.h"
#include "state/GameManager.h"
#include "state/PlayerDataWriter.h"
#include "state/StaticStrings.h"

namespace quorvana {

MyPlayerData::MyPlayerData(DataMap map, bool myData) : data(std::move(map)) {
  World& world = World::current();
  if (myData) {
    GameManager& registry = GameManager::Instance(world);
    const std::string avatarIndex = GetAvatarIndex();
    // The picture is taken from facebookAvatar at this moment, so that field has to be filled
    // before a record with "fb" is wrapped.
    registry.avatarMy = avatarIndex == "fb" ? registry.facebookAvatar : builtInAvatar(avatarIndex);
    registry.nameMy = GetPlayerName();
  }
  world.log().write("MY DATA LOADED");
}

MyPlayerData MyPlayerData::fromUserData(const UserData& values, bool myData) {
  DataMap map;
  for (const auto& [key, value] : values) map[key].Value = value;
  return MyPlayerData(std::move(map), myData);
}

// `missing` covers only an absent map or key. Text that is not wholly an int gives 0 instead: "",
// "12x" and "3000000000", which overflows, all read as 0.
int MyPlayerData::readInt(const char* key, int missing) const {
  if (!data) return missing;
  auto it = data->find(key);
  if (it == data->end()) return missing;
  const std::string& text = it->second.Value;
  int value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size()) return 0;
  return value;
}

int MyPlayerData::GetCoins() const { return readInt(CoinsKey, 0); }
int MyPlayerData::GetTotalEarnings() const { return readInt(TotalEarningsKey, 0); }
int MyPlayerData::GetTwoPlayerWins() const { return readInt(TwoPlayerWinsKey, 0); }
int MyPlayerData::GetFourPlayerWins() const { return readInt(FourPlayerWinsKey, 0); }
int MyPlayerData::GetTournamentWins() const { return readInt(TournamentPlayerWinsKey, 0); }
// -1 tells a record with no map apart from a player with no games, who gets 0.
int MyPlayerData::GetPlayedGamesCount() const { return data ? readInt(GamesPlayedKey, 0) : -1; }

namespace {
// A stored empty text counts as present: Emoji saved as "" comes back as "", and "error" appears
// only when the key or map is absent.
std::string valueOr(const std::optional<MyPlayerData::DataMap>& data, const char* key, const char* missing) {
  if (!data) return missing;
  auto it = data->find(key);
  return it == data->end() ? std::string(missing) : it->second.Value;
}
}  // namespace

std::string MyPlayerData::GetAvatarIndex() const { return valueOr(data, AvatarIndexKey, "0"); }
std::string MyPlayerData::GetChats() const { return valueOr(data, ChatsKey, ""); }
std::string MyPlayerData::GetEmoji() const { return valueOr(data, EmojiKey, "error"); }
std::string MyPlayerData::GetPlayerName() const { return valueOr(data, PlayerName, "Error"); }

void MyPlayerData::adoptServerValue(const std::string& key, const std::string& value) {
  if (!data) return;
  // A key the map lacks is ignored, not added.
  if (auto it = data->find(key); it != data->end()) it->second.Value = value;
}

bool MyPlayerData::serverKept(const std::string& key) {
  static const char* const kKept[] = {CoinsKey,          TotalEarningsKey,       GamesPlayedKey,
                                      TwoPlayerWinsKey,  FourPlayerWinsKey,      TournamentPlayerWinsKey,
                                      ChatsKey,          EmojiKey,               TitleFirstLoginKey,
                                      FortuneWheelLastFreeKey, "VideoRewardsToday", "RewardsTaken"};
  for (const char* kept : kKept)
    if (key == kept) return true;
  return false;
}

void MyPlayerData::UpdateUserData(const UserData& all) {
  World& world = World::current();
  Log& log = world.log();
  UserData changes;
  for (const auto& [key, value] : all) {
    if (serverKept(key))
      log.write("Data update refused: only the server writes " + key);
    else
      changes.emplace(key, value);
  }
  if (changes.empty()) return;
  // The writer receives this record along with the filtered changes, and nothing below runs, so
  // the map is not touched here on this path.
  if (auto* writer = world.singleOrNull<PlayerDataWriter>()) {
    writer->write(*this, changes);
    return;
  }
  if (data) {
    for (const auto& [key, value] : changes) {
      log.write("SAVE: " + key);
      // A key absent from the local map is still sent to the backend, but gets no local entry.
      auto it = data->find(key);
      if (it != data->end()) {
        log.write("AA");
        it->second.Value = value;
      }
    }
  }
  auto backend = services(world).backend;
  if (!backend) {
    log.write("Data updated error no backend");
    return;
  }
  World* home = &world;
  // The callback holds the World and not this record, so the record may be gone when the reply
  // arrives, but the World must still exist. A failed reply does not undo the local values set
  // above.
  backend->updateUserData(changes, [home](BackendResult result) {
    if (result.ok)
      home->log().write("Data updated successfull ");
    else
      home->log().write("Data updated error " + result.error);
  });
}

// Every key here except AvatarIndex is serverKept, so UpdateUserData would drop nearly the whole
// map. PlayerName and the tournament wins are left out and read as "Error" and 0 until set.
UserData MyPlayerData::InitialUserData(bool fb) {
  return UserData{
      {TotalEarningsKey, "0"},
      {ChatsKey, ""},
      {EmojiKey, ""},
      {CoinsKey, std::to_string(fb ? StaticStrings::initCoinsCountFacebook : StaticStrings::initCoinsCountGuest)},
      {AvatarIndexKey, fb ? "fb" : "0"},
      {GamesPlayedKey, "0"},
      {TwoPlayerWinsKey, "0"},
      {FourPlayerWinsKey, "0"},
      {TitleFirstLoginKey, "1"},
      {FortuneWheelLastFreeKey, std::to_string(currentLocalTicks())},
  };
}

bool ownsPack(const std::string& ownershipText, int storedIndex) {
  // The quotes make the match exact: index 1 looks for '1' and is not found inside '10' or '21'.
  return ownershipText.find("'" + std::to_string(storedIndex) + "'") != std::string::npos;
}

std::string withPack(const std::string& ownershipText, int storedIndex) {
  // Appends without looking for the index first, so a second call with the same pack repeats its
  // entry.
  return ownershipText + ";'" + std::to_string(storedIndex) + "'";
}

// ---- tick format

namespace {
constexpr long long kTicksPerSecond = 10'000'000LL;
constexpr long long kTicksPerDay = 86'400LL * kTicksPerSecond;
constexpr long long kDaysFrom0001To1970 = 719'162LL;

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the previous year, which puts the leap day last.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Months run from March as 0 to February as 11. For 2024-03-01 this gives 0, doe is 8766, and
  // the result is 19783.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Taking out the leap days first keeps the last day of a leap year from spilling into the next
  // one.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February get back the year that daysFromCivil took off.
  y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}
}  // namespace

long long ticksFromLocalTime(const LocalDateTime& t) {
  const long long days = daysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) + kDaysFrom0001To1970;
  const long long seconds = t.hour * 3600LL + t.minute * 60LL + t.second;
  return days * kTicksPerDay + seconds * kTicksPerSecond + t.fractionTicks;
}

LocalDateTime localTimeFromTicks(long long ticks) {
  LocalDateTime t{};
  // Expects zero or more ticks, since division rounds toward zero. 621355968000000000 gives 719162
  // days and no rest, which is 1970-01-01 00:00.
  const long long days = ticks / kTicksPerDay;
  long long rest = ticks % kTicksPerDay;
  civilFromDays(days - kDaysFrom0001To1970, t.year, t.month, t.day);
  t.fractionTicks = static_cast<int>(rest % kTicksPerSecond);
  rest /= kTicksPerSecond;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

long long currentLocalTicks() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Nanoseconds within the second, divided by 100 below: 123456789 becomes 1234567 ticks. A clock
  // before 1970 gives a negative remainder, hence the added second.
  const auto sub = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000LL;
  return ticksFromLocalTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                             local.tm_sec, static_cast<int>((sub < 0 ? sub + 1'000'000'000LL : sub) / 100)});
}

}  // namespace quorvana
