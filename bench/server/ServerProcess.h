#pragma once
// The server under load: either a quorvana-server the load generator starts itself (on a
// free loopback port, with its own data folder and token key) or one given by pid. Reads
// its CPU time and memory from /proc.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quorvana::bench {

class ServerProcess {
 public:
  ~ServerProcess();  // stops a server it started (SIGTERM, then SIGKILL after 10 s)

  // Starts `binary` with `args` plus --data, --listen 127.0.0.1:0 and --token-key-file in a
  // fresh folder, and waits for its "listening" line. False with a reason on failure.
  bool spawn(const std::string& binary, const std::vector<std::string>& args, const std::string& key,
             std::string& error);
  // Watches an already running server.
  void attach(pid_t pid) { pid_ = pid; }

  pid_t pid() const { return pid_; }
  unsigned short port() const { return port_; }

  double cpuSeconds() const;    // user + system time so far
  long rssKib() const;          // VmRSS
  long peakRssKib() const;      // VmHWM

 private:
  long statusField(const char* name) const;

  pid_t pid_ = 0;
  bool owned_ = false;
  unsigned short port_ = 0;
  std::filesystem::path folder_;
  std::thread drain_;  // keeps reading the server's stderr so it never blocks on a full pipe
};

}  // namespace quorvana::bench
