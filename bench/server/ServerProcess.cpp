/*
 * Starts a server as a child process, learns its port from its log and samples its CPU time and
 * memory through /proc. spawn() writes the key into a fresh folder, launches the binary with
 * stderr on a pipe, reads that pipe until the port appears, then leaves it to the drain_ thread.
 * The destructor undoes this in order: process, thread, folder. A process given by attach() is
 * only measured, never signalled, because owned_ stays false.
 */
#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "ThreadCpu.h"

extern char** environ;

namespace quorvana::bench {

ServerProcess::~ServerProcess() {
  if (owned_ && pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    // Up to 1000 waits of 10 ms. Once this loop has reaped the child, the next waitpid() returns
    // -1 rather than 0, so no SIGKILL goes to a pid that is no longer ours.
    for (int i = 0; i < 1000 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  // The thread ends when the pipe reports end of file, so the server has to be gone before the
  // join.
  if (drain_.joinable()) drain_.join();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool ServerProcess::spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& key,
                          std::string& error) {
  static int started = 0;  // several servers of one run each get a folder
  folder_ = std::filesystem::temp_directory_path() / ("qs-load-" + std::to_string(getpid()) + "-" + std::to_string(started++));
  std::filesystem::create_directories(folder_ / "data");
  const auto keyFile = folder_ / "token.key";
  {
    std::ofstream out(keyFile, std::ios::binary);
    out << key;
  }
  chmod(keyFile.c_str(), 0600);

  std::vector<std::string> all{binary, "--data", (folder_ / "data").string(), "--listen", "127.0.0.1:0",
                               "--token-key-file", keyFile.string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, which must not change until the spawn is done.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    error = "pipe failed";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // The error number is the return value, not errno.
  int failed = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process held a write end, read() would not report end of file when the server
  // exits, and both the loop below and drain_ would hang.
  close(pipeFds[1]);
  if (failed != 0) {
    close(pipeFds[0]);
    error = "cannot start " + binary + ": " + std::strerror(failed);
    return false;
  }
  // From here on the destructor stops the child, also when a later step fails.
  owned_ = true;

  // Read stderr until the listening line names the port.
  std::string seen;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string marker = "event=listening address=127.0.0.1:";
  while (port_ == 0 && std::chrono::steady_clock::now() < deadline) {
    char chunk[1024];
    ssize_t got = read(pipeFds[0], chunk, sizeof chunk);
    if (got <= 0) break;
    seen.append(chunk, static_cast<std::size_t>(got));
    if (auto at = seen.find(marker); at != std::string::npos && seen.find(' ', at + marker.size()) != std::string::npos) {
      port_ = static_cast<unsigned short>(std::stoi(seen.substr(at + marker.size())));
    }
  }
  if (port_ == 0) {
    close(pipeFds[0]);
    error = "the server did not start: " + seen.substr(0, 400);
    return false;
  }
  drain_ = std::thread([fd = pipeFds[0]] {
    char chunk[4096];
    while (read(fd, chunk, sizeof chunk) > 0) {
    }
    close(fd);
  });
  return true;
}

double ServerProcess::cpuSeconds() const { return statCpuSeconds("/proc/" + std::to_string(pid_) + "/stat"); }

// `name` includes the colon and must start the line. atol() skips the padding and stops at the
// unit: "VmRSS:   5120 kB" gives 5120. A missing field or process gives 0.
long ServerProcess::statusField(const char* name) const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  }
  return 0;
}

long ServerProcess::rssKib() const { return statusField("VmRSS:"); }
long ServerProcess::peakRssKib() const { return statusField("VmHWM:"); }

}  // namespace quorvana::bench
