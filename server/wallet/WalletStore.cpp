/*
 * Opens the wallet storage that the form of the database URL asks for, and turns the result of a
 * finished match into prize claims. A match is reported with its pot first, then each prize is
 * registered under the digest of a fresh code, and the plain codes go back to the caller.
 */
#include "server/wallet/WalletStore.h"

#include "server/common/HexDigest.h"
#include "server/net/Log.h"
#include "server/store/Store.h"
#include "server/wallet/PgWalletStore.h"
#include "server/wallet/SqliteWalletStore.h"
#include "server/wallet/WalletRules.h"

namespace quorvana::server::wallet {

std::unique_ptr<WalletStore> WalletStore::open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                               std::string& error, int poolSize) {
  if (isPostgresUrl(dbUrl)) return PgWalletStore::open(dbUrl, poolSize, error);
  if (dbUrl.starts_with("sqlite:")) return SqliteWalletStore::open(dbUrl, dataDir, error);
  error = "the wallet needs an sqlite: or postgresql:// database";
  return nullptr;
}

// Registration and lookup must build the digest the same way: changing the prefix would orphan the
// claims already stored.
std::string claimDigest(const std::string& code) { return hexDigest("claim\n" + code); }

// The function returned keeps a reference to `store`, so the store must outlive it.
MatchReport matchReportTo(WalletStore& store) {
  return [&store](const std::string& matchId, std::int64_t pot, const std::vector<std::int64_t>& prizes) {
    std::vector<std::string> codes(prizes.size());
    std::int64_t total = 0;
    for (const std::int64_t prize : prizes) total += prize;
    try {
      store.reportMatch(matchId, pot);
      if (total > pot) {
        net::logLine(net::LogLevel::Error, "wallet_claims_above_pot",
                     {{"match", matchId}, {"pot", std::to_string(pot)}, {"prizes", std::to_string(total)}});
        return codes;
      }
      // Prizes {150, 0, 50} with a pot of 200 register places 1 and 3 and leave codes[1] empty. If
      // the storage fails midway, the codes registered before that are still answered.
      for (std::size_t place = 0; place < prizes.size(); ++place) {
        if (prizes[place] <= 0) continue;
        std::string code = newClaimCode();
        if (store.registerClaim(matchId, static_cast<int>(place) + 1, prizes[place], claimDigest(code)))
          codes[place] = std::move(code);
      }
    } catch (const StoreError& error) {
      net::logLine(net::LogLevel::Error, "wallet_match_report_failed", {{"match", matchId}, {"what", error.what()}});
    }
    return codes;
  };
}

}  // namespace quorvana::server::wallet
