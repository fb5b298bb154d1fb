#pragma once
// A throwaway PostgreSQL server for tests, from the distribution's server programs: initdb into
// a fresh temporary folder, then postgres on a free loopback port, password-protected, stopped
// by its pid (and its folder removed) when the test program ends. One per test program, shared
// by its tests; each test takes a fresh database of its own.
//
// PostgreSQL refuses to run as root. Under root (as CI often runs), initdb and postgres run as
// an unprivileged user instead: $QUORVANA_PG_USER, else "nobody"; the folder is handed to it.
// Take it first from the test program's main thread: the server stops when the thread that
// started it ends. The server programs are looked for in $QUORVANA_PG_BIN, else the newest
// /usr/lib/postgresql/*/bin. When they are missing the test fails with that reason.

#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "support/ServerProgram.h"

namespace quorvana::testing {

class PostgresServer {
 public:
  // The server of this test program, started on first use; nullptr and the reason when it
  // cannot be started.
  static PostgresServer* shared(std::string& error) {
    static std::mutex mutex;
    static std::unique_ptr<PostgresServer> server;
    static std::string startError;
    std::lock_guard lock(mutex);
    if (!server && startError.empty()) {
      auto started = std::unique_ptr<PostgresServer>(new PostgresServer());
      if (started->start(startError)) server = std::move(started);
      if (!server && startError.empty()) startError = "PostgreSQL did not start";
    }
    error = startError;
    return server.get();
  }

  // A server of the caller's own. `durable`: fsync stays on (for benchmarks comparing stores
  // that both write to disk); the shared one runs without it, as only its clients are killed.
  static std::unique_ptr<PostgresServer> startNew(bool durable, std::string& error) {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    server->durable_ = durable;
    if (!server->start(error)) return nullptr;
    return server;
  }

  ~PostgresServer() { stop(); }
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // The url of `database` on this server, with the password.
  std::string url(const std::string& database) const {
    return "postgresql://quorvana:" + password_ + "@127.0.0.1:" + std::to_string(port_) + "/" + database +
           "?connect_timeout=10";
  }
  const std::string& password() const { return password_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // A new empty database; its url, or "" and the reason.
  std::string createDatabase(std::string& error) {
    static std::atomic<int> counter{0};
    const std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (!adminCommand("CREATE DATABASE " + name, error)) return {};
    return url(name);
  }

  // Runs one statement (no parameters; the test's own text) on the "postgres" database.
  bool adminCommand(const std::string& sql, std::string& error) {
    PGconn* conn = PQconnectdb(url("postgres").c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
      PGresult* result = PQexec(conn, sql.c_str());
      ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
      if (!ok) error = PQresultErrorMessage(result);
      PQclear(result);
    } else {
      error = PQerrorMessage(conn);
    }
    PQfinish(conn);
    return ok;
  }

  // Stops postgres (fast shutdown: every session is cut) and starts it again on the same port.
  bool restart(std::string& error) {
    stopServer();
    if (launch()) return true;
    error = "postgres did not start again: " + program::logTail(dir_ / "server.log");
    return false;
  }

 private:
  PostgresServer() = default;

  static std::filesystem::path binDir() {
    if (const char* given = std::getenv("QUORVANA_PG_BIN"); given && *given) return given;
    std::filesystem::path best;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      const auto candidate = entry.path() / "bin";
      if (!std::filesystem::exists(candidate / "postgres", ec)) continue;
      // Numeric version folders: the longest then greatest name is the newest.
      const auto name = entry.path().filename().string(), bestName = best.parent_path().filename().string();
      if (best.empty() || name.size() > bestName.size() || (name.size() == bestName.size() && name > bestName)) {
        best = candidate;
      }
    }
    return best;
  }

  bool start(std::string& error) {
    const auto bin = binDir();
    if (bin.empty() || !std::filesystem::exists(bin / "initdb")) {
      error =
          "PostgreSQL's server programs are missing (no initdb in /usr/lib/postgresql/*/bin or $QUORVANA_PG_BIN): "
          "run tools/setup.sh, which installs postgresql";
      return false;
    }
    if (!program::runAsUnprivileged("QUORVANA_PG_USER", runAs_, error)) return false;
    dir_ = program::ownedTempFolder("quorvana-pg", runAs_);
    if (dir_.empty()) {
      error = "cannot make a temporary folder for PostgreSQL";
      return false;
    }
    std::mt19937_64 random(std::random_device{}());
    password_ = "pw" + std::to_string(random()) + "x";
    const auto passwordFile = dir_ / "password";
    std::ofstream(passwordFile) << password_ << "\n";
    if (::chown(passwordFile.c_str(), runAs_.uid, runAs_.gid) != 0) {
      error = "cannot hand the password file to the PostgreSQL user";
      return false;
    }
    const auto log = dir_ / "server.log";
    {
      const pid_t child = ::fork();
      if (child == 0) {
        program::execAs(runAs_, {(bin / "initdb").string(), "-D", (dir_ / "data").string(), "-U", "quorvana",
                     "--pwfile=" + passwordFile.string(), "--auth=scram-sha-256", "-E", "UTF8", "--locale=C", "-N"},
                        log);
      }
      int status = 0;
      if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "initdb failed: " + program::logTail(log);
        return false;
      }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      port_ = program::freeLoopbackPort();
      if (launch()) return true;
      if (pid_ > 0) break;  // running but not answering: no other port will help
    }
    error = "postgres did not start: " + program::logTail(log);
    return false;
  }

  // Starts postgres on port_; true once it answers. pid_ is -1 when it exited.
  bool launch() {
    pid_ = ::fork();
    if (pid_ == 0) {
      program::execAs(runAs_, {(binDir() / "postgres").string(), "-D", (dir_ / "data").string(), "-p", std::to_string(port_),
                   "-c", "listen_addresses=127.0.0.1", "-c", "unix_socket_directories=" + dir_.string(), "-c",
                   "max_connections=120", "-c", durable_ ? "shared_buffers=128MB" : "shared_buffers=16MB", "-c",
                   durable_ ? "fsync=on" : "fsync=off", "-c", durable_ ? "full_page_writes=on" : "full_page_writes=off"},
                  dir_ / "server.log", SIGINT);
    }
    for (int wait = 0; wait < 300; ++wait) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;  // exited: most likely the port was taken meanwhile
      }
      if (PQping(url("postgres").c_str()) == PQPING_OK) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  void stopServer() { program::stopByPid(pid_, SIGINT); }  // fast shutdown: every session is cut

  void stop() {
    if (::getpid() != owner_) return;  // a forked child of the test leaves the server alone
    stopServer();
    if (!dir_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  std::filesystem::path dir_;
  std::string password_;
  int port_ = 0;
  pid_t pid_ = -1;
  pid_t owner_ = ::getpid();
  bool durable_ = false;
  program::RunAs runAs_;
};

}  // namespace quorvana::testing
