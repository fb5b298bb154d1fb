#include "server/backend/RewardEndpoints.h"

#include <sodium.h>

#include <charconv>
#include <chrono>

#include "server/backend/InputRules.h"
#include "server/backend/PlayerDataEndpoints.h"
#include "server/backend/ServerKeptValues.h"

namespace quorvana::server {
namespace {

constexpr int kBookingAttempts = 20;  // conditional bookings that lost a race are tried again
constexpr std::size_t kMaxImpressionBytes = 64;
constexpr std::size_t kMaxRewardBytes = 1024;

std::int64_t nowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> integerOf(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The caller's stored value of `key` and its version (version 0: not there).
std::pair<std::string, std::int64_t> storedValue(Store& store, const std::string& accountId, const char* key) {
  for (const auto& entry : store.userData(accountId, true, {key}))
    if (entry.key == key) return {entry.value, entry.version};
  return {"", 0};
}

// A once-per-account grant of `amount` coins for `reason`.
nlohmann::json grantOnce(Store& store, const std::string& accountId, const char* reason, std::int64_t amount) {
  Booking grant{accountId, reason, "", reason};
  grant.amount = amount;
  return coinChangeReply(store.book(grant));
}

}  // namespace

int RewardEndpoints::sectorForDraw(std::int64_t r) {
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < std::size(kWheelSectors); ++i) {
    sum += kWheelSectors[i].weight;
    if (r <= sum) return static_cast<int>(i);
  }
  return 0;
}

nlohmann::json RewardEndpoints::spinWheel(const BackendCall& call) {
  const auto kind = call.body.string("kind", 8);
  if (kind != "free" && kind != "paid") badField("kind", "must be \"free\" or \"paid\"");
  const bool free = kind == "free";
  int total = 0;
  for (const auto& sector : kWheelSectors) total += sector.weight;
  for (int attempt = 0; attempt < kBookingAttempts; ++attempt) {
    const std::int64_t now = nowUnix();
    const auto [lastText, version] = storedValue(*parts_.store, call.accountId, kept::kWheelLastFree);
    // No stamp yet (an account of an earlier build): the first free spin is due now.
    const auto lastTicks = integerOf(lastText);
    const std::int64_t lastFree = lastTicks ? unixOfTicks(*lastTicks) : now - kWheelFreeInterval;
    const std::int64_t dueAt = std::min(lastFree, now) + kWheelFreeInterval;
    if (free && now < dueAt) {
      throw ApiError{409, "free_spin_not_due",
                     "The next free spin is due in " + std::to_string(dueAt - now) + " seconds", {}};
    }
    // The draw runs from 1 to total - 1: the upper bound itself is never drawn.
    const int sector = sectorForDraw(1 + static_cast<std::int64_t>(randombytes_uniform(static_cast<std::uint32_t>(total - 1))));
    const std::int64_t prize = kWheelSectors[sector].coins;
    const std::int64_t price = free ? 0 : kWheelSpinPrice;
    Booking spin{call.accountId, "wheel", free ? "free" : "paid"};
    spin.amount = prize - price;
    // A paid spin needs the price before the prize: coins - price >= 0, so after it >= prize.
    if (!free) spin.minValue = prize;
    if (free) {
      spin.values = {{kept::kWheelLastFree, std::to_string(ticksOfUnix(now)), DataPermission::Public, 0}};
      spin.expected = {{kept::kWheelLastFree, version}};  // two free spins at once: one wins
    }
    const auto booked = parts_.store->book(spin);
    if (booked.outcome == IntegerChange::Conflict) continue;
    if (booked.outcome == IntegerChange::OutOfRange && !free) {
      throw ApiError{409, "coins_short", "A paid spin costs " + std::to_string(kWheelSpinPrice) + " coins", {}};
    }
    auto reply = coinChangeReply(booked);
    const std::int64_t last = free ? now : std::min(lastFree, now);
    reply.update({{"sector", sector},
                  {"prize", prize},
                  {"free", free},
                  {"price", price},
                  {"lastFreeTicks", ticksOfUnix(last)},
                  {"nextFreeAt", last + kWheelFreeInterval}});
    return reply;
  }
  throw ApiError{409, "version_conflict", "The wheel was spun meanwhile; try again", {}};
}

nlohmann::json RewardEndpoints::videoReward(const BackendCall& call) {
  if (!parts_.adRewards) throw ApiError{403, "rewards_unavailable", "This server pays no video rewards", {}};
  const auto reward = call.body.string("reward", kMaxRewardBytes);
  // The ad network signs "ACCOUNT IMPRESSION" for the viewer of one showing.
  const auto subject = parts_.adRewards->verify(kVideoRewardAudience, reward);
  const auto blank = subject ? subject->find(' ') : std::string::npos;
  if (blank == std::string::npos) {
    throw ApiError{400, "invalid_reward", "The reward is not one the ad network signed", {}};
  }
  const std::string impression = subject->substr(blank + 1);
  if (subject->substr(0, blank) != call.accountId) {
    throw ApiError{403, "reward_not_yours", "The reward was signed for another account", {}};
  }
  for (int attempt = 0; attempt < kBookingAttempts; ++attempt) {
    const std::int64_t today = nowUnix() / 86400;
    const auto [dayText, version] = storedValue(*parts_.store, call.accountId, kept::kVideoDay);
    int paidToday = 0;
    if (const auto space = dayText.find(' '); space != std::string::npos && integerOf(dayText.substr(0, space)) == today)
      paidToday = static_cast<int>(integerOf(dayText.substr(space + 1)).value_or(0));
    Booking grant{call.accountId, "video", impression, "video:" + impression};
    grant.amount = parts_.videoReward;
    grant.values = {{kept::kVideoDay, std::to_string(today) + " " + std::to_string(paidToday + 1), DataPermission::Private, 0}};
    grant.expected = {{kept::kVideoDay, version}};
    if (paidToday >= kVideoRewardsPerDay) {
      throw ApiError{409, "daily_cap", "At most " + std::to_string(kVideoRewardsPerDay) +
                                           " video rewards a day; the next one pays tomorrow", {}};
    }
    const auto booked = parts_.store->book(grant);
    if (booked.outcome == IntegerChange::Conflict) continue;
    if (booked.outcome == IntegerChange::AlreadyApplied) {
      throw ApiError{409, "reward_used", "This reward was paid already", {}};
    }
    auto reply = coinChangeReply(booked);
    reply["reward"] = parts_.videoReward;
    return reply;
  }
  throw ApiError{409, "version_conflict", "Rewards were booked meanwhile; try again", {}};
}

nlohmann::json RewardEndpoints::shareReward(const BackendCall& call) {
  return grantOnce(*parts_.store, call.accountId, "share", kShareReward);
}

nlohmann::json RewardEndpoints::linkBonus(const BackendCall& call) {
  if (!parts_.store->socialUserOf(call.accountId)) {
    throw ApiError{409, "not_linked", "The bonus is for an account linked to the social network", {}};
  }
  return grantOnce(*parts_.store, call.accountId, "link", kLinkBonus);
}

nlohmann::json RewardEndpoints::standInVideoReward(const BackendCall& call) {
  if (!parts_.storeStandIn || !parts_.adRewards) {
    throw ApiError{403, "store_unavailable", "This server runs no store stand-in", {}};
  }
  const auto impression = call.body.string("impressionId", kMaxImpressionBytes);
  if (!isDataKey(impression)) badField("impressionId", "must be 1 to 64 letters, digits, '_', '-' or '.'");
  return {{"reward", parts_.adRewards->issue(kVideoRewardAudience, call.accountId + " " + impression,
                                             kVideoRewardLifetime)}};
}

}  // namespace quorvana::server
