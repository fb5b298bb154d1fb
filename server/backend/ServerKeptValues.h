#pragma once
// The user-data values only the server writes: the coins, the win and games counters, the
// owned packs, the wheel's state and the markers of the once-only rewards. A client reads them
// as before but never writes them (userData/update answers 403 `server_only`); the server books
// each change of them (AccountBooks), and gives every account their first values itself.

#include <string>
#include <string_view>
#include <vector>

#include "server/store/Store.h"

namespace quorvana::server {

// True for a key the server keeps.
bool isServerKept(std::string_view key);

// The keys of the values the server gives a new account.
namespace kept {
inline constexpr const char* kCoins = "Coins";
inline constexpr const char* kChats = "Chats";
inline constexpr const char* kEmoji = "Emoji";
inline constexpr const char* kFirstLogin = "TitleFirstLogin";
inline constexpr const char* kWheelLastFree = "FortuneWheelLastFreeTime";  // 100-ns ticks since 0001-01-01, UTC
inline constexpr const char* kVideoDay = "VideoRewardsToday";  // "DAY COUNT": unix day and rewards paid on it
}  // namespace kept

// Coins a new account starts with.
constexpr std::int64_t kStartCoinsGuest = 5000;
constexpr std::int64_t kStartCoinsSocial = 20000;

// The first values of an account (a social-network account when `social`), booked once per
// account: an account that holds them already, by this or an earlier build, keeps its own.
// Answers the booking's outcome (Changed when it gave them now).
IntegerChange giveStartValues(Store& store, const std::string& accountId, bool social, std::int64_t nowUnix);

// Unix seconds as the wheel's ticks (100 ns since 0001-01-01 00:00 UTC), and back.
std::int64_t ticksOfUnix(std::int64_t unixSeconds);
std::int64_t unixOfTicks(std::int64_t ticks);

}  // namespace quorvana::server
