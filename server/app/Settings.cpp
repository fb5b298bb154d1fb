/*
 * Turns the command line, the environment and DATA/server.conf into one checked Settings object.
 * The parser is bound directly to the fields of the settings, so parsing fills them in place. The
 * config file can only be read after that first pass, because the data folder that holds it is
 * itself a setting; its lines then go through the same option objects, and so through the same
 * range checks. Values the parser cannot bind as they are go through local variables and are
 * copied back at the end. Checks that need a finished value or several settings together, such as
 * addresses and the shared lobby, come last.
 */
#include "server/app/Settings.h"

#include <QuorvanaVersion.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>

#include <arpa/inet.h>

#include <CLI/CLI.hpp>

#include "server/redis/RedisUrl.h"

namespace quorvana::server::app {

namespace {

// Cuts blanks at both ends only; those inside the text stay. The carriage return counts as a blank
// because getline removes just the newline, so a file with CRLF line ends would otherwise leave
// one at the end of every value.
std::string trim(std::string text) {
  const char* blanks = " \t\r";
  auto first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// "name = value" lines; blank lines and lines starting with '#' are skipped. A value is the
// whole text after the '=', trimmed. CLI11's own config reader (2.1) is not used: it cuts a
// value at '#', splits it at ',' and blanks, and takes a line without '=' for a flag, which
// would garble database urls with such passwords and a "Name <mail>" sender without a word.
bool readConfigFile(const std::filesystem::path& path, std::vector<std::pair<std::string, std::string>>& entries,
                    std::string& error) {
  std::ifstream in(path);
  if (!in) return true;  // no config file: nothing to add
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Trimmed before the test for '#', so an indented comment line is skipped too.
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    auto equals = line.find('=');
    if (equals == std::string::npos) {
      error = path.string() + ":" + std::to_string(number) + ": expected name = value";
      return false;
    }
    // Entries keep the order of the file, and a repeated name is kept twice; parseSettings decides
    // which one counts. Names are not checked here either.
    entries.emplace_back(trim(line.substr(0, equals)), trim(line.substr(equals + 1)));
  }
  return true;
}

// Builds the variable's name from the option's name without its dashes in front: "db-pool-size"
// becomes QUORVANA_DB_POOL_SIZE. The cast to unsigned char is needed because toupper is undefined
// for negative values.
std::string envName(std::string option) {
  std::string name = "QUORVANA_";
  for (char c : option) name += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// HOST:PORT, with [v6]:PORT for IPv6; false and a line naming `option` when it is not.
bool parseHostPort(const char* option, const std::string& text, std::string& hostOut, unsigned short& portOut,
                   std::string& message) {
  // The last colon is the divider, since an IPv6 address has colons of its own: "[::1]:8470"
  // splits at index 5 into "[::1]" and "8470". An empty host or an empty port is refused here, so
  // strtol below never sees an empty text.
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    message = std::string(option) + ": expected HOST:PORT, got " + text;
    return false;
  }
  std::string host = text.substr(0, colon);
  // inet_pton takes IPv6 without brackets, so "[::1]" becomes "::1". A bare "[]" is left as it is
  // and fails the address check.
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string portText = text.substr(colon + 1);
  char* end = nullptr;
  long port = std::strtol(portText.c_str(), &end, 10);
  // strtol stops at the first character that is no digit, so "80x" leaves end on the 'x' and is
  // refused. A number too big for a long comes back as the largest long and fails the upper limit.
  // Port 0 passes and means any free port.
  if (*end != '\0' || port < 0 || port > 65535) {
    message = std::string(option) + ": bad port " + portText;
    return false;
  }
  // Sixteen bytes hold the larger of the two address kinds. The bytes themselves are not used;
  // only whether the text parses matters. Host names such as "localhost" are refused, as inet_pton
  // does no lookup.
  unsigned char address[16];
  if (inet_pton(AF_INET, host.c_str(), address) != 1 && inet_pton(AF_INET6, host.c_str(), address) != 1) {
    message = std::string(option) + ": not an IP address: " + host;
    return false;
  }
  // The outputs are written only after every check has passed, so a failed call leaves the
  // caller's host and port as they were.
  hostOut = host;
  portOut = static_cast<unsigned short>(port);
  return true;
}

// --lobby, --public-url: a shared lobby needs an address other nodes can send clients to.
bool checkSharedLobby(Settings& settings, std::string& message) {
  // With the lobby in this process the public address is not looked at, so a value given for it is
  // neither checked nor refused.
  if (settings.lobbyUrl == "memory:") return true;
  std::string why;
  // Besides checking the url, this stores its parts in lobbyAddress, which main uses to connect to
  // Redis.
  if (!redis::parseRedisUrl(settings.lobbyUrl, settings.lobbyAddress, why)) {
    message = "--lobby: expected memory: or redis://...: " + why;  // never echoed: may hold a password
    return false;
  }
  // An empty public url is left empty on success; main sees that and builds it from the listening
  // host and the real port after the server has started. A wildcard host cannot serve for this,
  // because it names no address a client of another node could connect to.
  if (settings.publicUrl.empty()) {
    // Made from --listen once the port is known (it may be 0: any free one).
    if (settings.net.host == "0.0.0.0" || settings.net.host == "::") {
      message = "--public-url: needed with --lobby redis:// when listening on every address";
      return false;
    }
    return true;
  }
  const bool scheme = settings.publicUrl.starts_with("ws://") || settings.publicUrl.starts_with("wss://");
  const auto host = settings.publicUrl.find("://") + 3;
  if (!scheme || settings.publicUrl.size() > 200 || settings.publicUrl.find('/', host) != std::string::npos ||
      settings.publicUrl.size() == host ||
      settings.publicUrl.find_first_of(" \t\"") != std::string::npos) {
    message = "--public-url: expected ws://HOST:PORT or wss://HOST:PORT";
    return false;
  }
  return true;
}

}  // namespace

// A variable that is set but empty counts as not set. Without a usable HOME the folder lies under
// the current directory, so it then depends on where the server is started.
std::filesystem::path defaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "quorvana-server";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "quorvana-server";
}

std::string defaultWebRoot() {
  // The package puts the browser build beside the program: BIN/../share/quorvana-server/play.
  std::error_code ec;
  // The link names the running program's real file, whatever argv[0] says. For
  // /usr/bin/quorvana-server the two parent steps give /usr, and the folder becomes
  // /usr/share/quorvana-server/play.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path folder = program.parent_path().parent_path() / "share" / "quorvana-server" / "play";
  // The folder counts only when it holds an index.html. The error code overload keeps an
  // unreadable path from throwing; the result is then empty, as when nothing is installed.
  return std::filesystem::exists(folder / "index.html", ec) ? folder.string() : std::string{};
}

// On Help or Error the settings may be partly filled, since the parser writes into them as it
// goes, so the caller may use them only after Run.
ParseOutcome parseSettings(int argc, const char* const* argv, Settings& settings, std::string& message) {
  CLI::App cli{"quorvana-server: backend, rooms, chat and presence of Quorvana on one port.\n"
               "Every setting can also be given as an environment variable QUORVANA_<NAME> (e.g.\n"
               "QUORVANA_LISTEN) or as a line \"name = value\" in DATA/server.conf; the command line\n"
               "wins over the environment, which wins over the file.\n"
               "quorvana-server wallet list [--all] | approve ID | reject ID [settings]: decide the\n"
               "wallet's deposit and withdrawal requests (docs/operations.md).\n"
               "quorvana-server audit [settings]: check that every account's coins equal the sum of\n"
               "its ledger; prints the first difference and exits 1 when one is found.",
               "quorvana-server"};
  // Defaults must be in place before the options are registered below, because capture_default_str
  // copies the current value into the help text at that moment.
  settings.dataDir = defaultDataDir();
  settings.net.webRoot = defaultWebRoot();
  auto& net = settings.net;
  net.refereeMatches = true;  // --no-referee turns it off
  // The parser fills plain numbers, so each duration has a local count that starts at its default
  // and is copied back after parsing. A new time setting needs all three: the local, its add call
  // and the copy at the end.
  long long requestMs = net.requestTimeout.count(), handshakeMs = net.handshakeTimeout.count(),
            authMs = net.authTimeout.count(), idleMs = net.idleTimeout.count(), closeMs = net.closeTimeout.count(),
            lobbyMs = net.lobbyInterval.count(), shutdownMs = net.shutdownTimeout.count(), watchMs = net.watchDelay.count();
  long long turnRingMs = net.turnRing.count(), seatHoldMs = net.seatHold.count(), autoStepMs = net.autoStep.count();
  std::string dataDir = settings.dataDir.string(), tokenKeyFile;

  // Options by their bare name, as server.conf writes them. An option that is not entered here is
  // an unknown setting to the config file.
  std::map<std::string, CLI::Option*> options;
  // Registers an option that takes a value and returns it, so that a check can be chained on. The
  // variable is bound by reference and must outlive the parse and the config file loop.
  auto add = [&](const std::string& name, auto& variable, const std::string& help) {
    CLI::Option* option = cli.add_option("--" + name, variable, help)->envname(envName(name))->capture_default_str();
    options[name] = option;
    return option;
  };
  add("data", dataDir, "data folder: database, token key, mail outbox, server.conf");
  add("listen", settings.listen, "address to serve on, HOST:PORT");
  add("db", settings.dbUrl,
      "store: sqlite: (a file in the data folder), sqlite:PATH or postgresql://USER@HOST:PORT/DB (password in "
      "QUORVANA_DB, server.conf or PGPASSWORD, not on the command line)");
  // Range checks hang on the option itself, so they hold for the command line, the environment and
  // server.conf alike.
  add("db-pool-size", settings.dbPoolSize, "connections to a PostgreSQL database")->check(CLI::Range(1, 1000));
  add("guest-accounts-per-hour", settings.guestAccountsPerAddressPerHour,
      "new guest accounts one network address may make an hour (more: 429)")
      ->check(CLI::Range(1, 100000000));
  add("code-misses-per-minute", settings.net.codeMissesPerAddressPerMinute,
      "failed joins by name (room codes not found) one network address may make a minute before it pauses")
      ->check(CLI::Range(1, 100000000));
  add("web-root", net.webRoot, "folder of the game's browser build, served at /play/ (default: the installed one, if any)");
  add("tls-cert", net.tlsCertFile, "PEM certificate chain: with --tls-key, every connection of the port is TLS");
  add("tls-key", net.tlsKeyFile, "PEM private key of --tls-cert");
  add("threads", net.ioThreads, "I/O threads; 0 = one per core")->check(CLI::Range(0, 1024));
  add("token-key-file", tokenKeyFile, "file with the token signing key; default DATA/token.key, made on first start");
  add("smtp-url", settings.smtpUrl, "SMTP server for recovery mail, e.g. smtp://host:25; empty = DATA/outbox");
  add("mail-from", settings.mailFrom, "sender address of recovery mail");
  add("hashing-threads", settings.hashingThreads, "password hashings at once")->check(CLI::Range(1, 64));
  add("worker-threads", net.workerThreads, "threads for backend requests")->check(CLI::Range(1, 256));
  add("worker-queue", net.workerQueueMax, "backend requests waiting before 503")->check(CLI::Range(1, 1000000));
  add("max-connections", net.maxConnections, "open connections before new ones are refused")
      ->check(CLI::Range(1, 1000000));
  add("ws-message-max", net.wsMessageMax, "largest incoming WebSocket message in bytes (bigger: close 1009)")
      ->check(CLI::Range(256, 16 * 1024 * 1024));
  add("http-body-max", net.httpBodyMax, "largest HTTP request body in bytes (bigger: 413)")
      ->check(CLI::Range(256, 64 * 1024 * 1024));
  add("send-queue-max", net.sendQueueMax, "queued outgoing bytes per connection (more: close 1008)")
      ->check(CLI::Range(1024, 1024 * 1024 * 1024));
  add("message-rate", net.messageRate, "room events and chat messages one connection may send a second")
      ->check(CLI::Range(1.0, 1.0e6));
  add("message-burst", net.messageBurst, "room events and chat messages one connection may send at once")
      ->check(CLI::Range(1.0, 1.0e6));
  add("request-timeout-ms", requestMs, "time for a whole HTTP request or upgrade")->check(CLI::Range(10, 3600000));
  add("handshake-timeout-ms", handshakeMs, "time for the WebSocket opening and closing handshakes")
      ->check(CLI::Range(10, 3600000));
  add("auth-timeout-ms", authMs, "time from WebSocket open to a valid auth message")->check(CLI::Range(10, 3600000));
  add("idle-timeout-ms", idleMs, "WebSocket closed after this long without data; pinged at half")
      ->check(CLI::Range(20, 3600000));
  add("close-timeout-ms", closeMs, "a close that cannot get out is cut off after this")->check(CLI::Range(10, 3600000));
  add("lobby-interval-ms", lobbyMs, "room list updates are sent this often")->check(CLI::Range(10, 60000));
  add("watch-delay-ms", watchMs, "how far behind a match its spectators see it")->check(CLI::Range(0, 600000));
  add("shutdown-timeout-ms", shutdownMs, "longest clean shutdown on SIGINT/SIGTERM")->check(CLI::Range(0, 3600000));
  add("lobby", settings.lobbyUrl, "lobby and room directory: memory: (this process) or redis://[[USER]:PASSWORD@]HOST[:PORT][/DB] shared by several nodes (no TLS)");
  add("public-url", settings.publicUrl, "with a shared lobby: this node's address for clients, ws://HOST:PORT or wss://HOST:PORT (default from --listen)");
  add("lease-ms", settings.leaseMs, "with a shared lobby: a node silent this long is taken for dead and its rooms leave the lobby")
      ->check(CLI::Range(300, 600000));
  add("wallet-listen", settings.walletListen, "serve the reference wallet service on HOST:PORT; off when empty");
  // Switches are registered by hand, since add makes options that expect a value. Each still needs
  // its variable name and its entry in the map to be settable from all three sources.
  options["social-standin"] =
      cli.add_flag("--social-standin", settings.socialStandIn,
                   "run the social-network stand-in (test users log in without a password; tests and "
                   "local play only)")
          ->envname(envName("social-standin"));
  options["store-standin"] =
      cli.add_flag("--store-standin", settings.storeStandIn,
                   "run the store stand-in (receipts and video rewards without payment; tests and local play only)")
          ->envname(envName("store-standin"));
  add("ad-reward-secret-file", settings.adRewardSecretFile,
      "a file holding the secret the ad network signs video rewards with (at least 16 bytes)");
  add("node-name", settings.nodeName,
      "this server's name among the nodes of one database (letters, digits, '_', '-', '.'): a restart returns "
      "the stakes of its own unfinished matches");
  options["allow-not-durable"] =
      cli.add_flag("--allow-not-durable", settings.allowNotDurable,
                   "accept a PostgreSQL server with fsync off (it may lose acknowledged writes when its machine "
                   "fails: throwaway databases only)")
          ->envname(envName("allow-not-durable"));
  // One option with two spellings: the '!' makes --no-referee store false in the same variable.
  // Both therefore share one count, and either of them on the command line overrides server.conf.
  options["referee"] = cli.add_flag("--referee,!--no-referee", net.refereeMatches,
                                    "referee every match (on by default): committed dice drawn by the server, illegal "
                                    "moves refused; --no-referee only for measuring or testing the relay alone, since "
                                    "the game's clients ask the server to roll")
                           ->envname(envName("referee"));
  add("turn-ring-ms", turnRingMs, "refereed matches: a turn step's time before the server plays it (AUTO)")
      ->check(CLI::Range(1000, 600000));
  add("seat-hold-ms", seatHoldMs,
      "refereed matches: a dropped player's seat is held this long, then the computer plays it (a room's property sh "
      "may set its own)")
      ->check(CLI::Range(1000, 3600000));
  add("auto-step-ms", autoStepMs, "refereed matches: the pace of the steps the server plays for an absent player")
      ->check(CLI::Range(100, 10000));
  // main ignores the result of parseLogLevel, so an unknown word has to be stopped here.
  add("log-level", settings.logLevel, "debug, info, warn or error")
      ->check(CLI::IsMember({"debug", "info", "warn", "error"}));

  // Kept out of the map and without a variable name, so only the command line can ask for the
  // version.
  bool version = false;
  cli.add_flag("--version", version, "print the version and exit");

  // Covers the config file loop as well as the parse, because a bad value from the file throws the
  // same CLI::Error from run_callback.
  try {
    cli.parse(argc, argv);
    // Answered before server.conf is read, so a broken config file does not keep the version from
    // being printed.
    if (version) {
      message = std::string("quorvana-server ") + QUORVANA_VERSION_LINE + "\n";
      return ParseOutcome::Help;
    }
    // The data folder is known now, so its config file fills what neither the command line
    // nor the environment set.
    std::vector<std::pair<std::string, std::string>> entries;
    std::string error;
    if (!readConfigFile(std::filesystem::path(dataDir) / "server.conf", entries, error)) {
      message = error;
      return ParseOutcome::Error;
    }
    for (const auto& [name, value] : entries) {
      auto it = options.find(name);
      // The data folder cannot be set in the file, which was found through that very folder.
      if (it == options.end() || name == "data") {
        message = "server.conf: unknown setting " + name;
        return ParseOutcome::Error;
      }
      // The count includes results from the command line and from the environment, which is what
      // gives both precedence over the file. It also covers earlier lines of the file: when a name
      // appears twice, the first line wins.
      if (it->second->count() > 0) continue;
      it->second->add_result(value);
      // The parse is over, so the conversion, the checks and the write to the variable must be
      // started by hand; with add_result alone the variable would keep its default. "db-pool-size
      // = 5000" fails its range of 1 to 1000 here and ends in the CLI::Error handler.
      it->second->run_callback();
    }
  } catch (const CLI::CallForHelp&) {
    // CallForHelp derives from CLI::Error, so it must be caught first, or --help would be reported
    // as an error.
    message = cli.help();
    return ParseOutcome::Help;
  } catch (const CLI::Error& e) {
    message = e.what();
    return ParseOutcome::Error;
  }

  settings.dataDir = dataDir;
  // Stays empty when not given; main then loads or creates the key in the data folder.
  settings.tokenKeyFile = tokenKeyFile;
  net.requestTimeout = std::chrono::milliseconds(requestMs);
  net.handshakeTimeout = std::chrono::milliseconds(handshakeMs);
  net.authTimeout = std::chrono::milliseconds(authMs);
  net.idleTimeout = std::chrono::milliseconds(idleMs);
  net.closeTimeout = std::chrono::milliseconds(closeMs);
  net.lobbyInterval = std::chrono::milliseconds(lobbyMs);
  net.watchDelay = std::chrono::milliseconds(watchMs);
  net.shutdownTimeout = std::chrono::milliseconds(shutdownMs);
  net.turnRing = std::chrono::milliseconds(turnRingMs);
  net.seatHold = std::chrono::milliseconds(seatHoldMs);
  net.autoStep = std::chrono::milliseconds(autoStepMs);

  // The parameter is unsigned char because isalnum is undefined for negative values, which bytes
  // above 127 can be as plain char.
  const bool nameChars = std::all_of(settings.nodeName.begin(), settings.nodeName.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-' || c == '.';
  });
  // all_of is true for an empty text, so emptiness needs its own test.
  if (settings.nodeName.empty() || settings.nodeName.size() > 64 || !nameChars) {
    message = "--node-name: 1 to 64 letters, digits, '_', '-' or '.'";
    return ParseOutcome::Error;
  }
  // Must come before checkSharedLobby, which reads the host this call stores in net.
  if (!parseHostPort("--listen", settings.listen, net.host, net.port, message)) return ParseOutcome::Error;
  // An empty address means no wallet service, so it is passed over rather than refused as a
  // malformed HOST:PORT.
  if (!settings.walletListen.empty() &&
      !parseHostPort("--wallet-listen", settings.walletListen, settings.walletHost, settings.walletPort, message))
    return ParseOutcome::Error;
  if (!checkSharedLobby(settings, message)) return ParseOutcome::Error;
  // rfind with position 0 matches only at the start of the text. Just the scheme is checked here,
  // and an empty url is refused too; the rest of the url is left to the code that opens the store.
  if (settings.dbUrl.rfind("sqlite:", 0) != 0 && settings.dbUrl.rfind("postgresql://", 0) != 0 &&
      settings.dbUrl.rfind("postgres://", 0) != 0) {
    message = "--db: expected sqlite:, sqlite:PATH or postgresql://...";  // never echoed: may hold a password
    return ParseOutcome::Error;
  }
  return ParseOutcome::Run;
}

}  // namespace quorvana::server::app
