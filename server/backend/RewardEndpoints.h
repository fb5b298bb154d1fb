#pragma once
// The sources of coins besides purchases and matches, each checked by the server:
// - the fortune wheel: the server draws the sector, enforces the free-spin interval and charges
//   the paid spin; the client only animates the answer;
// - the rewarded video: coins only against a reward the ad network signed for this account,
//   once per view, at most kVideoRewardsPerDay a day;
// - the share reward and the bonus for linking a guest to the social network: once per account.
// Every grant is a booking (ledger row) of the server's own amount.

#include <nlohmann/json.hpp>

#include "server/backend/BackendParts.h"

namespace quorvana::server {

constexpr std::int64_t kWheelSpinPrice = 300;
constexpr std::int64_t kWheelFreeInterval = 4 * 3600;  // seconds between two free spins
constexpr int kVideoRewardsPerDay = 20;
constexpr std::int64_t kShareReward = 50;
constexpr std::int64_t kLinkBonus = 15000;
constexpr std::chrono::seconds kVideoRewardLifetime{3600};
constexpr const char* kVideoRewardAudience = "video-reward";

struct WheelSector {
  std::int64_t coins;
  int weight;
};
// In wheel order, as the client draws them; the big prizes are rare.
inline constexpr WheelSector kWheelSectors[] = {{100, 30}, {500, 12}, {200, 25}, {1000, 6},
                                               {150, 28}, {2000, 3},  {300, 20}, {750, 8}};

class RewardEndpoints {
 public:
  explicit RewardEndpoints(BackendParts& parts) : parts_(parts) {}

  // {kind: "free"|"paid"} -> {sector, prize, free, price, coins, lastFreeTicks, nextFreeAt}.
  nlohmann::json spinWheel(const BackendCall& call);
  // {reward: signed by the ad network} -> {coins, applied, reward}.
  nlohmann::json videoReward(const BackendCall& call);
  // {} -> {coins, applied}: once per account.
  nlohmann::json shareReward(const BackendCall& call);
  // {} -> {coins, applied}: once per account, only with a linked social-network user.
  nlohmann::json linkBonus(const BackendCall& call);
  // The stand-in ad network's signature: {impressionId} -> {reward}. Store stand-in only.
  nlohmann::json standInVideoReward(const BackendCall& call);

  // The sector of a weight draw r (1 to total weight - 1): the first whose running sum reaches r.
  static int sectorForDraw(std::int64_t r);

 private:
  BackendParts& parts_;
};

}  // namespace quorvana::server
