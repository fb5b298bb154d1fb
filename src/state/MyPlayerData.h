#pragma once
// A player's data record: the backend's flat map of text keys to text values, with typed
// readers, the initial map of a new account, and the write-back to the backend.
#include <map>
#include <optional>
#include <string>

#include "platform/services/BackendService.h"

namespace quorvana {

// The backend's record of one value; only Value is used.
struct UserDataRecord {
  std::string Value;
};

class MyPlayerData {
 public:
  // Keys, in declaration order.
  static constexpr const char* TitleFirstLoginKey = "TitleFirstLogin";
  static constexpr const char* TotalEarningsKey = "TotalEarnings";
  static constexpr const char* GamesPlayedKey = "GamesPlayed";
  static constexpr const char* TwoPlayerWinsKey = "TwoPlayerWins";
  static constexpr const char* FourPlayerWinsKey = "FourPlayerWins";
  static constexpr const char* TournamentPlayerWinsKey = "TournamentPlayerWins";
  static constexpr const char* PlayerName = "PlayerName";
  static constexpr const char* CoinsKey = "Coins";
  static constexpr const char* ChatsKey = "Chats";
  static constexpr const char* EmojiKey = "Emoji";
  static constexpr const char* AvatarIndexKey = "AvatarIndex";
  static constexpr const char* FortuneWheelLastFreeKey = "FortuneWheelLastFreeTime";

  using DataMap = std::map<std::string, UserDataRecord>;

  // A record with no map.
  MyPlayerData() = default;
  // Wraps `data`; when `myData` is true it also loads the local profile (name, avatar) into
  // the running world's registry. Logs "MY DATA LOADED".
  MyPlayerData(DataMap data, bool myData);
  static MyPlayerData fromUserData(const UserData& data, bool myData);

  bool hasData() const { return data.has_value(); }
  bool hasKey(const std::string& key) const { return data && data->count(key) > 0; }

  int GetCoins() const;
  int GetTotalEarnings() const;
  int GetTwoPlayerWins() const;
  int GetFourPlayerWins() const;
  int GetTournamentWins() const;
  int GetPlayedGamesCount() const;
  std::string GetAvatarIndex() const;
  std::string GetChats() const;
  std::string GetEmoji() const;
  std::string GetPlayerName() const;

  // Stores the changes in the local map (keys it already has) and sends them to the backend
  // with public read permission; the reply is only logged. A key only the server writes
  // (serverKept) is left out with a log line: neither the local copy nor the backend changes.
  void UpdateUserData(const UserData& changes);

  // The values the server books (coins, counters, owned packs, the wheel's and the rewards'
  // markers): the device reads and shows them, and only adopts the figures the server sends.
  static bool serverKept(const std::string& key);

  // Takes a value the server booked (the coins after a stake or prize) into the local map only:
  // the server wrote it already.
  void adoptServerValue(const std::string& key, const std::string& value);

  // The initial map of a new account (social-network account when `fb`).
  static UserData InitialUserData(bool fb);

  std::optional<DataMap> data;

 private:
  int readInt(const char* key, int missing) const;
};

// Pack ownership: the text holds the index between single quotes (";'0';'3'").
bool ownsPack(const std::string& ownershipText, int storedIndex);
// The text after buying pack `storedIndex`.
std::string withPack(const std::string& ownershipText, int storedIndex);

// "FortuneWheelLastFreeTime": 100-nanosecond ticks since 0001-01-01 00:00 (proleptic
// Gregorian) of a local calendar time.
struct LocalDateTime {
  int year, month, day, hour, minute, second;
  int fractionTicks = 0;  // 0..9'999'999
};
long long ticksFromLocalTime(const LocalDateTime& time);
LocalDateTime localTimeFromTicks(long long ticks);
long long currentLocalTicks();

}  // namespace quorvana
