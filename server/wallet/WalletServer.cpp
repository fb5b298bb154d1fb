/*
 * Joins a wallet store, the service that answers its calls and a network server into one object.
 * start builds them in that order, since the service takes over the store and the server is handed
 * a plain pointer to the service. Destruction stops the server first, while the service still
 * exists. port, baseUrl and store rely on an object that start has returned.
 */
#include "server/wallet/WalletServer.h"

#include "server/common/ServiceTokens.h"
#include "server/net/Server.h"
#include "server/wallet/WalletService.h"
#include "server/wallet/WalletStore.h"

namespace quorvana::server::wallet {

std::unique_ptr<WalletServer> WalletServer::start(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                                  net::ServerConfig config, int hashingThreads, std::string& error) {
  auto store = WalletStore::open(dbUrl, dataDir, error);
  if (!store) return nullptr;
  std::unique_ptr<WalletServer> wallet(new WalletServer());
  // Copied before `config` is moved into the server below; baseUrl needs it later.
  wallet->host_ = config.host;
  // Sessions are signed with the data folder's key (audience "wallet"), so they survive restarts.
  std::string keyError;
  // With no data folder the key stays empty, and WalletService then signs with a random key that
  // ends with the process.
  const std::string key = dataDir.empty() ? std::string() : ServiceTokens::loadOrCreateKey(dataDir, keyError);
  wallet->service_ = std::make_unique<WalletService>(std::move(store), hashingThreads, key);
  // No token key: the wallet's port serves no room or chat connection.
  wallet->server_ = std::make_unique<net::Server>(std::move(config), wallet->service_.get(), nullptr);
  if (!wallet->server_->start(error)) return nullptr;
  return wallet;
}

WalletServer::~WalletServer() { stop(); }

void WalletServer::stop() {
  // The check covers a wallet destroyed before its server was made.
  if (server_) server_->stop();
}

unsigned short WalletServer::port() const { return server_->port(); }

std::string WalletServer::baseUrl() const {
  const bool v6 = host_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port());
}

WalletStore& WalletServer::store() { return service_->store(); }

}  // namespace quorvana::server::wallet
