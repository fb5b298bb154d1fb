#pragma once
// The reference wallet service on an address of its own: its store, its endpoints and a network
// server with the given limits. quorvana-server runs one for --wallet-listen; a program that
// embeds the services starts one on 127.0.0.1 port 0 and points its wallet client at baseUrl().

#include <filesystem>
#include <memory>
#include <string>

#include "server/net/ServerConfig.h"

namespace quorvana::server::net {
class Server;
}

namespace quorvana::server::wallet {

class WalletService;
class WalletStore;

class WalletServer {
 public:
  // Opens the wallet's tables in the database `dbUrl` names (see WalletStore::open) and serves
  // them on `config.host`:`config.port`. nullptr and a one-line reason on failure.
  static std::unique_ptr<WalletServer> start(const std::string& dbUrl, const std::filesystem::path& dataDir,
                                             net::ServerConfig config, int hashingThreads, std::string& error);
  ~WalletServer();  // stops (bounded by the config's shutdown timeout)

  unsigned short port() const;
  std::string baseUrl() const;  // "http://HOST:PORT"
  WalletStore& store();
  void stop();

 private:
  WalletServer() = default;
  std::unique_ptr<WalletService> service_;
  std::unique_ptr<net::Server> server_;
  std::string host_;
};

}  // namespace quorvana::server::wallet
