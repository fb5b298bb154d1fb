#include "app/device/EmbeddedServer.h"

#include "server/backend/BackendApi.h"
#include "server/backend/ServiceTokens.h"
#include "server/net/Log.h"
#include "server/net/Server.h"
#include "server/backend/MatchBooks.h"
#include "server/wallet/WalletServer.h"
#include "server/wallet/WalletStore.h"

namespace quorvana {

struct EmbeddedServer::Impl {
  std::unique_ptr<server::ServiceTokens> tokens;
  std::unique_ptr<server::BackendApi> backend;
  std::unique_ptr<server::net::Server> server;
  std::unique_ptr<server::wallet::WalletServer> wallet;
};

EmbeddedServer::EmbeddedServer() : impl_(std::make_unique<Impl>()) {}

EmbeddedServer::~EmbeddedServer() {
  if (impl_->wallet) impl_->wallet->stop();
  impl_->wallet.reset();
  if (impl_->server) impl_->server->stop();
  impl_->server.reset();
  impl_->backend.reset();
}

bool EmbeddedServer::start(const std::filesystem::path& dataFolder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dataFolder, ec);
  if (ec || !std::filesystem::is_directory(dataFolder)) {
    error = "cannot use " + dataFolder.string() + " as the server's data folder";
    return false;
  }
  std::filesystem::permissions(dataFolder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  // The game's window is the player's; the server's own log lines would only clutter the
  // terminal.
  server::net::setLogLevel(server::net::LogLevel::Warn);
  const std::string key = server::ServiceTokens::loadOrCreateKey(dataFolder, error);
  if (key.empty()) return false;
  impl_->tokens = std::make_unique<server::ServiceTokens>(key);
  server::BackendSettings settings;
  settings.dataDir = dataFolder;
  settings.dbUrl = "sqlite:";
  settings.tokenKey = key;
  settings.hashingThreads = 1;
  // The game's own server stands in for the social network, so its login works offline.
  settings.socialStandIn = true;
  // ... and for the platform's store and the ad network: its coin packs are paid by the
  // stand-in's dialog, its videos by the stand-in's signature.
  settings.storeStandIn = true;
  impl_->backend = server::openBackend(settings, error);
  if (!impl_->backend) return false;
  server::net::ServerConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.ioThreads = 1;
  config.workerThreads = 2;
  config.refereeMatches = true;  // the game asks the server to roll
  config.refereeDrawHook = alterDraw;
  impl_->server = std::make_unique<server::net::Server>(config, impl_->backend.get(), impl_->tokens.get());
  if (!impl_->server->start(error)) return false;
  // The reference wallet keeps its tables in the same database file, on a port of its own.
  impl_->wallet = server::wallet::WalletServer::start(settings.dbUrl, dataFolder, config, 1, error);
  if (!impl_->wallet) {
    error = "wallet: " + error;
    return false;
  }
  // The wallet pays a prize only for a match the server's books reported to it.
  if (server::MatchBooks* books = impl_->backend->matchBooks())
    books->setMatchReport(server::wallet::matchReportTo(impl_->wallet->store()));
  return true;
}

std::string EmbeddedServer::url() const {
  return impl_->server ? "http://127.0.0.1:" + std::to_string(impl_->server->port()) : std::string();
}

std::string EmbeddedServer::walletUrl() const { return impl_->wallet ? impl_->wallet->baseUrl() : std::string(); }

}  // namespace quorvana
