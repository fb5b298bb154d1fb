#include "server/backend/ServerKeptValues.h"

#include <array>

namespace quorvana::server {
namespace {

constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kUnixEpochTicks = 719'162LL * 86'400LL * kTicksPerSecond;

constexpr std::array<std::string_view, 12> kServerKeys = {
    "Coins",         "TotalEarnings",  "GamesPlayed",         "TwoPlayerWins",
    "FourPlayerWins", "TournamentPlayerWins", "Chats",        "Emoji",
    "TitleFirstLogin", "FortuneWheelLastFreeTime", "VideoRewardsToday", "RewardsTaken",
};

}  // namespace

bool isServerKept(std::string_view key) {
  for (const auto kept : kServerKeys)
    if (kept == key) return true;
  return false;
}

std::int64_t ticksOfUnix(std::int64_t unixSeconds) { return kUnixEpochTicks + unixSeconds * kTicksPerSecond; }

std::int64_t unixOfTicks(std::int64_t ticks) { return (ticks - kUnixEpochTicks) / kTicksPerSecond; }

IntegerChange giveStartValues(Store& store, const std::string& accountId, bool social, std::int64_t nowUnix) {
  const auto value = [](const char* key, std::string text) {
    return UserDataEntry{key, std::move(text), DataPermission::Public, 0};
  };
  Booking start{accountId, "start", "", "start"};
  start.amount = social ? kStartCoinsSocial : kStartCoinsGuest;
  start.createMissing = true;
  // An account that has coins already (made before the server gave first values) keeps them.
  start.expected = {{kept::kCoins, 0}};
  // The first free spin falls due one interval after the account was made.
  start.values = {value("TotalEarnings", "0"),      value("GamesPlayed", "0"),
                  value("TwoPlayerWins", "0"),      value("FourPlayerWins", "0"),
                  value(kept::kChats, ""),          value(kept::kEmoji, ""),
                  value(kept::kFirstLogin, "1"),    value(kept::kWheelLastFree, std::to_string(ticksOfUnix(nowUnix))),
                  value("AvatarIndex", social ? "fb" : "0")};
  return store.book(start).outcome;
}

}  // namespace quorvana::server
