/*
 * Three one-way flags filter the wallet reports of a match; each flag is set before its report
 * goes out, so a repeated call is dropped.
 */
#include "wallet/MatchReports.h"

#include "wallet/WalletReports.h"

namespace quorvana {

void MatchReports::stakeTaken(World& world, Ref<Component> owner, int gamemode, int stake) {
  if (staked_) return;
  staked_ = true;
  reportStake(world, owner, gamemode, stake);
}

void MatchReports::matchEnded(World& world, Ref<Component> owner, int stake, int gamemode, int prize,
                              const std::string& match, const std::string& code) {
  if (ended_ || left_) return;
  ended_ = true;
  reportWin(world, owner, stake, gamemode, prize, match, code);
}

void MatchReports::left(World& world, Ref<Component> owner, int gamemode) {
  // End and leave exclude each other: whichever comes first blocks the other.
  if (ended_ || left_) return;
  left_ = true;
  reportLeave(world, owner, gamemode);
}

}  // namespace quorvana
