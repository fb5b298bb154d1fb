// quorvana-server as a process: its help, its settings from the command line, the
// environment and DATA/server.conf, one clear line and exit 2 on a bad setting, and exit 0
// after SIGTERM.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

#include "server/net/TestClient.h"


extern char** environ;

namespace quorvana::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ServerRun {
  int exitCode = -1;
  std::string out, err;
};

// Starts the server with `args` and extra environment `env`. When `untilLine` is given, waits
// until stderr contains it, calls `atLine` with the server's pid (when given), then sends
// SIGTERM. Everything is bounded by `limit`.
ServerRun runServer(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& untilLine = "", std::chrono::milliseconds limit = 20s,
              const std::function<void(pid_t)>& atLine = {}) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<std::string> all{QUORVANA_SERVER_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).rfind("QUORVANA_", 0) != 0) environment.emplace_back(*e);
  }
  environment.insert(environment.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);

  ServerRun run;
  bool signalled = false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char chunk[4096];
      ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? run.out : run.err).append(chunk, static_cast<std::size_t>(got));
    }
    if (!untilLine.empty() && !signalled && run.err.find(untilLine) != std::string::npos) {
      if (atLine) atLine(pid);
      kill(pid, SIGTERM);
      signalled = true;
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  if (open > 0) kill(pid, SIGKILL);  // past the limit: never leave it running
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("qs-settings-" + std::to_string(getpid()) + "-" +
                                               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void write(const std::string& name, const std::string& text) const { std::ofstream(path / name) << text; }
};

TEST(Settings, HelpListsEverySetting) {
  ServerRun run = runServer({"--help"}, {});
  EXPECT_EQ(run.exitCode, 0);
  for (const char* name : {"--data", "--listen", "--db", "--threads", "--token-key-file", "--smtp-url", "--mail-from",
                           "--hashing-threads", "--worker-threads", "--worker-queue", "--max-connections",
                           "--ws-message-max", "--http-body-max", "--send-queue-max", "--request-timeout-ms",
                           "--handshake-timeout-ms", "--auth-timeout-ms", "--idle-timeout-ms", "--close-timeout-ms",
                           "--lobby-interval-ms", "--shutdown-timeout-ms", "--wallet-listen", "--log-level", "--db-pool-size",
                           "--lobby", "--public-url", "--lease-ms", "--allow-not-durable", "--guest-accounts-per-hour",
                           "--code-misses-per-minute",
                           "QUORVANA_", "server.conf"}) {
    EXPECT_NE(run.out.find(name), std::string::npos) << name;
  }
}

TEST(Settings, BadSettingsPrintOneLineAndExitTwo) {
  TempDir data;
  data.write("key", std::string(32, 'k'));
  fs::permissions(data.path / "key", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* config;
    const char* mentions;
  };
  const std::string dir = data.path.string();
  const Case cases[] = {
      {"not a number", {"--data", dir, "--threads", "many"}, {}, nullptr, "threads"},
      {"out of range", {"--data", dir, "--ws-message-max", "10"}, {}, nullptr, "ws-message-max"},
      {"unknown option", {"--data", dir, "--colour", "red"}, {}, nullptr, "colour"},
      {"listen without port", {"--data", dir, "--listen", "127.0.0.1"}, {}, nullptr, "listen"},
      {"not an address", {"--data", dir, "--listen", "nowhere:80"}, {}, nullptr, "nowhere"},
      {"wallet address without port", {"--data", dir, "--wallet-listen", "127.0.0.1"}, {}, nullptr, "--wallet-listen"},
      {"wallet address not an address", {"--data", dir}, {"QUORVANA_WALLET_LISTEN=nowhere:81"}, nullptr, "nowhere"},
      {"bad environment value", {"--data", dir}, {"QUORVANA_IDLE_TIMEOUT_MS=soon"}, nullptr, "idle-timeout-ms"},
      {"unknown key in server.conf", {"--data", dir}, {}, "colour = red\n", "colour"},
      {"bad value in server.conf", {"--data", dir}, {}, "lobby-interval-ms = 1\n", "lobby-interval-ms"},
      {"key file others may read", {"--data", dir, "--token-key-file", (data.path / "key").string()}, {}, nullptr, "key"},
      {"unknown store", {"--data", dir, "--db", "mysql://root:secret@db"}, {}, nullptr, "--db"},
      {"pool of no connection", {"--data", dir, "--db-pool-size", "0"}, {}, nullptr, "db-pool-size"},
      // Nothing listens on port 1: refused at once, and the password stays out of the line.
      {"unreachable database", {"--data", dir}, {"QUORVANA_DB=postgresql://q:secret@127.0.0.1:1/q?connect_timeout=3"},
       nullptr, "postgresql://q:***@127.0.0.1:1/q"},
      {"unknown lobby", {"--data", dir, "--lobby", "memcached://root:secret@db"}, {}, nullptr, "--lobby"},
      {"lobby port out of range", {"--data", dir, "--lobby", "redis://:secret@127.0.0.1:70000"}, {}, nullptr, "--lobby"},
      {"lobby that does not answer", {"--data", dir, "--listen", "127.0.0.1:0", "--lobby", "redis://:secret@127.0.0.1:1"}, {}, nullptr, "--lobby"},
      {"public url with a path", {"--data", dir, "--lobby", "redis://127.0.0.1", "--public-url", "ws://h:1/rooms"}, {}, nullptr, "--public-url"},
      {"public url of another scheme", {"--data", dir, "--lobby", "redis://127.0.0.1", "--public-url", "http://h:1"}, {}, nullptr, "--public-url"},
      {"every address without a public url", {"--data", dir, "--lobby", "redis://127.0.0.1", "--listen", "0.0.0.0:0"}, {}, nullptr, "--public-url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(data.path / "server.conf");
    if (c.config) data.write("server.conf", c.config);
    ServerRun run = runServer(c.args, c.env);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("secret"), std::string::npos) << "a setting's secret was echoed";
  }
}

TEST(Settings, EnvironmentWinsOverTheConfigFileAndSigtermExitsCleanly) {
  TempDir data;
  // The file's listen address is unusable, the environment's is fine: the server starts.
  data.write("server.conf", "# test\nlisten = 999.1.1.1:1\nlog-level = info\n");
  ServerRun run = runServer({"--data", data.path.string()}, {"QUORVANA_LISTEN=127.0.0.1:0"}, "event=started");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("event=listening address=127.0.0.1:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("event=stopped clean=true"), std::string::npos) << run.err;
  // The signing key was made on first start, for the owner only, and never logged.
  struct stat info {};
  ASSERT_EQ(stat((data.path / "token.key").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u);
  std::ifstream keyFile(data.path / "token.key", std::ios::binary);
  std::string key((std::istreambuf_iterator<char>(keyFile)), std::istreambuf_iterator<char>());
  EXPECT_EQ(run.err.find(key), std::string::npos);
  // The command line wins over the environment.
  ServerRun bad = runServer({"--data", data.path.string(), "--listen", "127.0.0.1"}, {"QUORVANA_LISTEN=127.0.0.1:0"});
  EXPECT_EQ(bad.exitCode, 2);
}

// A running server holds its data folder: a second one on it exits 2 with one line naming
// the holder. SIGHUP is logged and ignored, and the server stops cleanly afterwards.
TEST(Settings, ASecondServerOnTheSameDataFolderStopsAndSighupIsIgnored) {
  TempDir data;
  ServerRun second;
  ServerRun run = runServer({"--data", data.path.string(), "--listen", "127.0.0.1:0"}, {}, "event=started", 20s,
                            [&](pid_t first) {
                              second = runServer({"--data", data.path.string(), "--listen", "127.0.0.1:0"}, {});
                              kill(first, SIGHUP);
                              std::this_thread::sleep_for(300ms);
                            });
  EXPECT_EQ(second.exitCode, 2) << second.err;
  EXPECT_EQ(std::count(second.err.begin(), second.err.end(), '\n'), 1) << second.err;
  EXPECT_NE(second.err.find("is in use by another quorvana-server"), std::string::npos) << second.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("event=signal signal=SIGHUP action=ignored"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("event=stopped clean=true"), std::string::npos) << run.err;
  // Once it is gone the folder is free again.
  ServerRun again = runServer({"--data", data.path.string(), "--listen", "127.0.0.1:0"}, {}, "event=started");
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

// An IPv6 address is written as it is given, in brackets, so the port stays apart from it.
TEST(Settings, AnIpv6ListeningAddressIsLoggedInBrackets) {
  if (!std::ifstream("/proc/net/if_inet6").good()) GTEST_SKIP() << "no IPv6 on this machine";
  TempDir data;
  ServerRun run = runServer({"--data", data.path.string(), "--listen", "[::1]:0"}, {}, "event=started");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("event=listening address=[::1]:"), std::string::npos) << run.err;
}

// A port no one listens on now (the kernel's next ephemeral one), for a server whose port the
// test must know before it starts.
unsigned short freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

// The lines an operator reads to find a client: a login, a failed room or chat authentication
// and a connection refused at the limit each name the client's address.
TEST(Settings, LoginAuthFailureAndRefusalLinesNameTheRemoteAddress) {
  TempDir data;
  const unsigned short port = freePort();
  ServerRun run = runServer({"--data", data.path.string(), "--listen", "127.0.0.1:" + std::to_string(port),
                             "--max-connections", "2"},
                            {}, "event=started", 30s, [&](pid_t) {
                              const std::string body = R"({"customId":"remote-test","createAccount":true})";
                              RawSocket login(port);
                              login.write("POST /backend/login/custom HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                          "Content-Type: application/json\r\nContent-Length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body);
                              bool closed = false;
                              login.readAll(5s, closed);
                              for (const char* path : {"/rooms", "/chat"}) {
                                TestClient client(port, path);
                                client.send(json{{"type", "auth"}, {"username", "x"}, {"Token", "forged"}, {"appVersion", "1.4"}});
                                client.closeCode();
                              }
                              std::this_thread::sleep_for(200ms);  // the closed ones leave the count
                              RawSocket first(port), second(port);
                              std::this_thread::sleep_for(300ms);  // both are counted on their loops
                              RawSocket refused(port);
                              refused.readAll(5s, closed);
                            });
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* event : {"event=login ", "event=rooms_auth_failed ", "event=chat_auth_failed ", "event=connection_refused "}) {
    const auto at = run.err.find(event);
    ASSERT_NE(at, std::string::npos) << event << run.err;
    const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
    EXPECT_NE(line.find("remote=127.0.0.1"), std::string::npos) << line;
  }
}

TEST(Settings, VersionIsPrintedOnStandardOutput) {
  ServerRun run = runServer({"--version"}, {});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("quorvana-server ", 0), 0u) << run.out;
  EXPECT_TRUE(run.err.empty()) << run.err;
}

}  // namespace
}  // namespace quorvana::testing
