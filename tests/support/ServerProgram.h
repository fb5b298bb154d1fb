#pragma once
// Helpers for tests that start a throwaway server program of the distribution (a database, a
// cache) as a child process: a free loopback port, a temporary folder, the unprivileged user
// to run it as when the tests run as root (some servers refuse root), and stopping it by pid.

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quorvana::testing::program {

// A port nothing listens on right now (another program may still take it before the server
// does: callers try again on a new port when their server exits at once).
inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Who the server program runs as: the test's own user, or under root the user named by the
// environment variable `userVariable`, else "nobody".
struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
};

inline bool runAsUnprivileged(const char* userVariable, RunAs& runAs, std::string& error) {
  runAs = {::getuid(), ::getgid()};
  if (runAs.uid != 0) return true;
  const char* name = std::getenv(userVariable);
  if (!name || !*name) name = "nobody";
  const passwd* user = ::getpwnam(name);
  if (!user || user->pw_uid == 0) {
    error = std::string("running as root, the server needs an unprivileged user to run as: no user \"") + name +
            "\" (set " + userVariable + ")";
    return false;
  }
  runAs = {user->pw_uid, user->pw_gid};
  return true;
}

// A new folder under the system's temporary directory, owned by `runAs`; empty on failure.
inline std::filesystem::path ownedTempFolder(const std::string& prefix, const RunAs& runAs) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  if (::chown(pattern.c_str(), runAs.uid, runAs.gid) != 0) {
    std::filesystem::remove(pattern);
    return {};
  }
  return pattern;
}

// In a forked child: output to `log`, become `runAs` (when root), then run `args`. With
// `deathSignal`, the program gets it when the thread that forked it ends, so a test program
// that dies without stopping it does not leave it behind. Never returns.
[[noreturn]] inline void execAs(const RunAs& runAs, const std::vector<std::string>& args,
                                const std::filesystem::path& log, int deathSignal = 0) {
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
  }
  if (::getuid() == 0 && runAs.uid != 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(runAs.gid) != 0 || ::setuid(runAs.uid) != 0) _exit(126);
  }
  if (deathSignal != 0) ::prctl(PR_SET_PDEATHSIG, deathSignal);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  _exit(127);
}

// Sends `signal` to the child `pid`, waits up to 10 s for it to end, then kills it; pid becomes -1.
inline void stopByPid(pid_t& pid, int signal) {
  if (pid <= 0) return;
  ::kill(pid, signal);
  int status = 0;
  for (int wait = 0; wait < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  pid = -1;
}

// The last lines of a log, for a failure's message.
inline std::string logTail(const std::filesystem::path& log) {
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string all = text.str();
  return all.size() > 600 ? all.substr(all.size() - 600) : all;
}

}  // namespace quorvana::testing::program
