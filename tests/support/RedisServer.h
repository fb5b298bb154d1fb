#pragma once
// A throwaway redis-server for tests: Debian's binary on a free loopback port, its files in a
// temporary folder of its own, nothing saved, stopped by its pid. A machine without
// redis-server cannot run these tests: start() then says why, and the test fails with it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server/redis/RedisConnection.h"
#include "support/ServerProgram.h"

namespace quorvana::testing {

class RedisServer {
 public:
  RedisServer() = default;
  RedisServer(const RedisServer&) = delete;
  RedisServer& operator=(const RedisServer&) = delete;
  ~RedisServer() {
    stop();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Empty when Redis answers on its port; else the reason it could not be started.
  std::string start() {
    folder_ = program::ownedTempFolder("quorvana-redis", {::getuid(), ::getgid()});
    if (folder_.empty()) return "cannot make a temporary folder";
    const std::string binary = serverProgram();
    if (binary.empty()) return "redis-server is not installed (tools/setup.sh installs Debian's redis-tools)";
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = program::freeLoopbackPort();
      if (port_ == 0) return "no free loopback port";
      if (launch(binary)) return {};
      if (pid_ > 0) return "redis-server did not answer within 5 s";  // another port would not help
    }
    return "redis-server ended at once; see " + (folder_ / "redis.log").string();
  }

  void stop() { program::stopByPid(pid_, SIGKILL); }

  int port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  server::redis::RedisAddress address() const {
    server::redis::RedisAddress address;
    address.port = port_;
    return address;
  }

 private:
  // redis-server, or Debian's redis-tools' redis-check-rdb, which is the same program and serves
  // when it is started under the name redis-server (a link in the test's folder): the tests need
  // no Redis service installed. Empty when neither is there.
  std::string serverProgram() const {
    for (const char* path : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"}) {
      if (::access(path, X_OK) == 0) return path;
    }
    if (::access("/usr/bin/redis-check-rdb", X_OK) != 0) return "";
    std::error_code ec;
    std::filesystem::create_symlink("/usr/bin/redis-check-rdb", folder_ / "redis-server", ec);
    return ec ? "" : (folder_ / "redis-server").string();
  }

  // Starts redis-server on port_; true once it answers. pid_ is -1 when it exited (most
  // likely the port was taken meanwhile).
  bool launch(const std::string& binary) {
    const std::string log = (folder_ / "redis.log").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      program::execAs({::getuid(), ::getgid()},
                      {binary, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "", "--appendonly",
                       "no", "--dir", folder_.string(), "--logfile", log, "--daemonize", "no"},
                      log, SIGKILL);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
      server::redis::RedisConnection connection(address(), std::chrono::milliseconds(200));
      auto reply = connection.command({"PING"});
      if (reply && reply->text == "PONG") return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::filesystem::path folder_;
  int port_ = 0;
  pid_t pid_ = -1;
};

}  // namespace quorvana::testing
