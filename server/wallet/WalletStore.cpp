#include "server/wallet/WalletStore.h"

#include "server/net/Log.h"
#include "server/store/Store.h"
#include "server/wallet/PgWalletStore.h"
#include "server/wallet/SqliteWalletStore.h"

namespace quorvana::server::wallet {

std::unique_ptr<WalletStore> WalletStore::open(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                               std::string& error, int poolSize) {
  if (isPostgresUrl(dbUrl)) return PgWalletStore::open(dbUrl, poolSize, error);
  if (dbUrl.starts_with("sqlite:")) return SqliteWalletStore::open(dbUrl, dataDir, error);
  error = "the wallet needs an sqlite: or postgresql:// database";
  return nullptr;
}

std::function<void(const std::string&, std::int64_t)> matchReportTo(WalletStore& store) {
  return [&store](const std::string& matchId, std::int64_t pot) {
    try {
      store.reportMatch(matchId, pot);
    } catch (const StoreError& error) {
      net::logLine(net::LogLevel::Error, "wallet_match_report_failed", {{"match", matchId}, {"what", error.what()}});
    }
  };
}

}  // namespace quorvana::server::wallet
