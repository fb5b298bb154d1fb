#include "server/store/PgStore.h"
#include "server/store/SqliteStore.h"

namespace quorvana::server {

bool isPostgresUrl(const std::string& url) {
  return url.starts_with("postgresql://") || url.starts_with("postgres://");
}

std::unique_ptr<Store> openStore(const std::string& url, const std::filesystem::path& dataDir, std::string& error,
                                 const StoreOptions& options) {
  constexpr std::string_view kSqlite = "sqlite:";
  if (url.starts_with(kSqlite)) {
    const std::string path = url.substr(kSqlite.size());
    if (path.empty() && dataDir.empty()) {
      error = "the database url \"sqlite:\" needs a data folder";
      return nullptr;
    }
    return SqliteStore::open(path.empty() ? dataDir / "quorvana.db" : std::filesystem::path(path), error,
                             dataDir.empty() ? std::filesystem::path() : dataDir / kAccountsMarker);
  }
  if (isPostgresUrl(url)) {
    return PgStore::open(url, options, error, dataDir.empty() ? std::filesystem::path() : dataDir / kPgAccountsMarker);
  }
  // The url may carry a password: name only its scheme.
  const auto colon = url.find(':');
  error = "unknown database url scheme \"" + (colon == std::string::npos ? url.substr(0, 16) : url.substr(0, colon)) +
          "\" (expected sqlite: or postgresql://)";
  return nullptr;
}

}  // namespace quorvana::server
