// quorvana-server: reads the settings, opens the backend and the token key, and serves the
// backend, rooms and chat on one port until SIGINT or SIGTERM.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "server/store/DbUrl.h"
#include "server/app/Settings.h"
#include "server/backend/BackendApi.h"
#include "server/backend/ServiceTokens.h"
#include "server/chat/RedisPresence.h"
#include "server/net/Log.h"
#include "server/net/Server.h"
#include "server/redis/RedisConnection.h"
#include "server/redis/RedisNode.h"
#include "server/rooms/RedisLobby.h"
#include "server/backend/BooksAudit.h"
#include "server/backend/MatchBooks.h"
#include "server/store/Store.h"
#include "server/wallet/WalletCommand.h"
#include "server/wallet/WalletServer.h"
#include "server/wallet/WalletStore.h"

using namespace quorvana::server;

namespace {

int badSetting(const std::string& line) {
  std::fprintf(stderr, "quorvana-server: %s\n", line.c_str());
  return 2;
}

// Each connection needs a descriptor: use all the process may have.
void raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// A key file given by the operator must exist, be at least 16 bytes and readable by its
// owner only.
bool readKeyFile(const std::filesystem::path& path, std::string& key, std::string& error) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    error = "--token-key-file: cannot read " + path.string();
    return false;
  }
  if ((info.st_mode & 077) != 0) {
    error = "--token-key-file: " + path.string() + " must be readable by its owner only (chmod 600)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  char chunk[4096];
  key.clear();
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) key.append(chunk, static_cast<std::size_t>(in.gcount()));
  if (key.size() < 16) {
    error = "--token-key-file: " + path.string() + " holds fewer than 16 bytes";
    return false;
  }
  return true;
}

// Holds DATA/server.lock for the life of the process, so a second server on the same data
// folder stops at once instead of sharing the store and the key. The lock goes with the
// process, however it ends. False when another process holds it.
bool lockDataFolder(const std::filesystem::path& dataDir, std::string& error) {
  const auto path = dataDir / "server.lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = "--data: cannot open " + path.string();
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char holder[32] = {};
    const auto got = ::pread(fd, holder, sizeof holder - 1, 0);
    std::string pid = got > 0 ? std::string(holder, static_cast<std::size_t>(got)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    error = "--data: " + dataDir.string() + " is in use by another quorvana-server" + (pid.empty() ? "" : " (pid " + pid + ")");
    ::close(fd);
    return false;
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
    // The pid is only a help for the operator; the lock itself holds.
  }
  return true;  // the descriptor stays open (and locked) until the process ends
}

}  // namespace

int main(int argc, char** argv) {
  // `quorvana-server wallet ACTION... [settings]`: the action words come first, the usual
  // settings (--data, --db, ...) after them.
  std::vector<std::string> walletWords;
  std::vector<char*> settingArgs(argv, argv + argc);
  const bool walletCommand = argc > 1 && std::string_view(argv[1]) == "wallet";
  const bool auditCommand = argc > 1 && std::string_view(argv[1]) == "audit";
  if (auditCommand) {
    settingArgs.erase(settingArgs.begin() + 1);
  } else if (walletCommand) {
    int next = 2;
    for (; next < argc && std::string_view(argv[next]).rfind("--", 0) != 0; ++next) walletWords.emplace_back(argv[next]);
    if (next < argc && std::string_view(argv[next]) == "--all") walletWords.emplace_back(argv[next++]);
    settingArgs.assign(argv + next, argv + argc);
    settingArgs.insert(settingArgs.begin(), argv[0]);
  }
  app::Settings settings;
  std::string message;
  switch (app::parseSettings(static_cast<int>(settingArgs.size()), settingArgs.data(), settings, message)) {
    case app::ParseOutcome::Help:
      std::fputs(message.c_str(), stdout);
      return 0;
    case app::ParseOutcome::Error:
      return badSetting(message);
    case app::ParseOutcome::Run:
      break;
  }
  if (walletCommand && !wallet::checkWalletWords(walletWords, std::cerr)) return 2;
  net::LogLevel level = net::LogLevel::Info;
  net::parseLogLevel(settings.logLevel, level);
  net::setLogLevel(level);

  std::error_code ec;
  std::filesystem::create_directories(settings.dataDir, ec);
  if (ec || !std::filesystem::is_directory(settings.dataDir)) {
    return badSetting("--data: cannot use " + settings.dataDir.string() + " as the data folder");
  }
  std::filesystem::permissions(settings.dataDir, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  // The operator's wallet command works beside a running server (the database takes care of
  // that), so it does not take the server's lock on the data folder.
  if (walletCommand) {
    std::string error;
    auto store = wallet::WalletStore::open(settings.dbUrl, settings.dataDir, error);
    if (!store) return badSetting("wallet: " + error);
    return wallet::runWalletCommand(walletWords, *store, std::cout, std::cerr);
  }
  if (auditCommand) {
    std::string error;
    auto store = openStore(settings.dbUrl.empty() ? "sqlite:" : settings.dbUrl, settings.dataDir, error);
    if (!store) return badSetting("audit: " + error);
    return runAudit(*store, std::cout);
  }
  std::string lockError;
  if (!lockDataFolder(settings.dataDir, lockError)) return badSetting(lockError);

  std::string key, error;
  if (!settings.tokenKeyFile.empty()) {
    if (!readKeyFile(settings.tokenKeyFile, key, error)) return badSetting(error);
  } else {
    key = ServiceTokens::loadOrCreateKey(settings.dataDir, error);
    if (key.empty()) return badSetting("token key: " + error);
  }
  ServiceTokens tokens(key);

  // Several nodes: the lobby, the room directory and presence live in Redis.
  std::unique_ptr<redis::RedisNode> node;
  std::unique_ptr<rooms::RedisLobby> sharedLobby;
  std::unique_ptr<chat::RedisPresence> sharedPresence;
  net::SharedDirectory shared;
  if (settings.lobbyUrl != "memory:") {
    const redis::RedisAddress& address = settings.lobbyAddress;
    redis::RedisConnection probe(address);
    if (!probe.open()) return badSetting("--lobby: " + probe.lastError());
    node = std::make_unique<redis::RedisNode>(address, settings.publicUrl, std::chrono::milliseconds(settings.leaseMs));
    sharedLobby = std::make_unique<rooms::RedisLobby>(*node);
    sharedPresence = std::make_unique<chat::RedisPresence>(*node);
    shared = {sharedLobby.get(), sharedPresence.get()};
  }

  BackendSettings backendSettings;
  backendSettings.dataDir = settings.dataDir;
  backendSettings.dbUrl = settings.dbUrl;
  backendSettings.dbPoolSize = settings.dbPoolSize;
  backendSettings.tokenKey = key;
  backendSettings.smtpUrl = settings.smtpUrl;
  backendSettings.mailFrom = settings.mailFrom;
  backendSettings.hashingThreads = settings.hashingThreads;
  backendSettings.socialStandIn = settings.socialStandIn;
  backendSettings.storeStandIn = settings.storeStandIn;
  backendSettings.nodeName = settings.nodeName;
  if (!settings.adRewardSecretFile.empty()) {
    std::ifstream secret(settings.adRewardSecretFile, std::ios::binary);
    std::getline(secret, backendSettings.adRewardSecret);
    if (!secret && !secret.eof()) return badSetting("--ad-reward-secret-file: cannot read " + settings.adRewardSecretFile);
  }
  backendSettings.allowNotDurable = settings.allowNotDurable;
  backendSettings.guestAccountsPerAddressPerHour = settings.guestAccountsPerAddressPerHour;
  auto backend = openBackend(backendSettings, error);
  if (!backend) return badSetting("backend: " + error);

  raiseDescriptorLimit();
  net::Server server(settings.net, backend.get(), &tokens, shared);
  server.handleSignals();
  if (!server.start(error)) return badSetting(error);
  if (node) {
    if (settings.publicUrl.empty()) {
      const bool tls = !settings.net.tlsCertFile.empty();
      const bool v6 = settings.net.host.find(':') != std::string::npos;
      node->setPublicUrl(std::string(tls ? "wss://" : "ws://") + (v6 ? "[" + settings.net.host + "]" : settings.net.host) +
                         ":" + std::to_string(server.port()));
    }
    if (!node->start(error)) return badSetting("--lobby: " + error);
    net::logLine(net::LogLevel::Info, "shared_lobby", {{"node", node->id()}, {"rooms_url", node->roomsUrl()}});
  }
  // The reference wallet on its own port, with the same network limits.
  std::unique_ptr<wallet::WalletServer> walletServer;
  if (!settings.walletListen.empty()) {
    net::ServerConfig walletNet = settings.net;
    walletNet.host = settings.walletHost;
    walletNet.port = settings.walletPort;
    walletServer = wallet::WalletServer::start(settings.dbUrl, settings.dataDir, walletNet, settings.hashingThreads, error);
    if (!walletServer) return badSetting("--wallet-listen: " + error);
    // The wallet pays a prize only for a match the server's books reported to it.
    if (MatchBooks* books = backend->matchBooks()) books->setMatchReport(wallet::matchReportTo(walletServer->store()));
  }
  net::logLine(net::LogLevel::Info, "started",
               {{"data", settings.dataDir.string()}, {"db", maskedDbUrl(settings.dbUrl)},
                {"pid", std::to_string(getpid())}});
  server.runUntilSignal();
  if (walletServer) walletServer->stop();
  return 0;
}
