// quorvana-server: reads the settings, opens the backend and the token key, and serves the
// backend, rooms and chat on one port until SIGINT or SIGTERM.

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "server/app/Settings.h"
#include "server/backend/BackendApi.h"
#include "server/backend/ServiceTokens.h"
#include "server/net/Log.h"
#include "server/net/Server.h"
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

}  // namespace

int main(int argc, char** argv) {
  // `quorvana-server wallet ACTION... [settings]`: the action words come first, the usual
  // settings (--data, --db, ...) after them.
  std::vector<std::string> walletWords;
  std::vector<char*> settingArgs(argv, argv + argc);
  const bool walletCommand = argc > 1 && std::string_view(argv[1]) == "wallet";
  if (walletCommand) {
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

  if (walletCommand) {
    std::string error;
    auto store = wallet::WalletStore::open(settings.dbUrl, settings.dataDir, error);
    if (!store) return badSetting("wallet: " + error);
    return wallet::runWalletCommand(walletWords, *store, std::cout, std::cerr);
  }

  std::string key, error;
  if (!settings.tokenKeyFile.empty()) {
    if (!readKeyFile(settings.tokenKeyFile, key, error)) return badSetting(error);
  } else {
    key = ServiceTokens::loadOrCreateKey(settings.dataDir, error);
    if (key.empty()) return badSetting("token key: " + error);
  }
  ServiceTokens tokens(key);

  BackendSettings backendSettings;
  backendSettings.dataDir = settings.dataDir;
  backendSettings.dbUrl = settings.dbUrl;
  backendSettings.tokenKey = key;
  backendSettings.smtpUrl = settings.smtpUrl;
  backendSettings.mailFrom = settings.mailFrom;
  backendSettings.hashingThreads = settings.hashingThreads;
  auto backend = openBackend(backendSettings, error);
  if (!backend) return badSetting("backend: " + error);

  raiseDescriptorLimit();
  net::Server server(settings.net, backend.get(), &tokens);
  server.handleSignals();
  if (!server.start(error)) return badSetting(error);
  // The reference wallet on its own port, with the same network limits.
  std::unique_ptr<wallet::WalletServer> walletServer;
  if (!settings.walletListen.empty()) {
    net::ServerConfig walletNet = settings.net;
    walletNet.host = settings.walletHost;
    walletNet.port = settings.walletPort;
    walletServer = wallet::WalletServer::start(settings.dbUrl, settings.dataDir, walletNet, settings.hashingThreads, error);
    if (!walletServer) return badSetting("--wallet-listen: " + error);
  }
  net::logLine(net::LogLevel::Info, "started",
               {{"data", settings.dataDir.string()}, {"pid", std::to_string(getpid())}});
  server.runUntilSignal();
  if (walletServer) walletServer->stop();
  return 0;
}
