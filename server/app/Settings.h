#pragma once
// Every setting of quorvana-server. Each one comes from, in this order of precedence, the
// command line (--name), the environment (QUORVANA_NAME) or the config file
// DATA/server.conf ("name = value" lines), else its default.

#include <filesystem>
#include <string>
#include <vector>

#include "server/net/ServerConfig.h"
#include "server/redis/RedisUrl.h"

namespace quorvana::server::app {

struct Settings {
  std::filesystem::path dataDir;
  std::string listen = "127.0.0.1:8470";
  std::string dbUrl = "sqlite:";
  int dbPoolSize = 8;  // connections to a PostgreSQL database (each server of a cluster has its own)
  bool allowNotDurable = false;  // a PostgreSQL server with fsync off is accepted (throwaway databases)
  int guestAccountsPerAddressPerHour = 30;  // new guest accounts one network address may make
  std::filesystem::path tokenKeyFile;  // empty: DATA/token.key, created on first start
  std::string smtpUrl;
  std::string mailFrom = "quorvana@localhost";
  int hashingThreads = 2;
  bool socialStandIn = false;  // test users log in without a password: never on a public server
  bool storeStandIn = false;   // receipts and video rewards without payment: never on a public server
  std::string adRewardSecretFile;  // the ad network's secret for video rewards
  std::string nodeName = "main";  // unique per node of one database (its matches' books)
  std::string logLevel = "info";
  net::ServerConfig net;
  // Several room servers: the lobby ("memory:" this process's own, or redis://...), the
  // address clients of other nodes are sent to (ws://HOST:PORT or wss://...; default: from
  // --listen) and how long the node's lease lasts without renewal.
  std::string lobbyUrl = "memory:";
  redis::RedisAddress lobbyAddress;  // of a redis:// lobbyUrl, as checked
  std::string publicUrl;
  int leaseMs = 3000;
  // The reference wallet service's own address, HOST:PORT; empty: no wallet service.
  std::string walletListen;
  std::string walletHost;
  unsigned short walletPort = 0;
};

enum class ParseOutcome { Run, Help, Error };

// Reads the settings from `argv`, the environment and the config file. Help: the help text
// (or the version line) is in `message`. Error: one line saying what is wrong is in `message`.
ParseOutcome parseSettings(int argc, const char* const* argv, Settings& settings, std::string& message);

// The default data folder: $XDG_DATA_HOME/quorvana-server, else ~/.local/share/quorvana-server.
std::filesystem::path defaultDataDir();
// The installed browser build (BIN/../share/quorvana-server/play) when there is one, else empty.
std::string defaultWebRoot();

}  // namespace quorvana::server::app
