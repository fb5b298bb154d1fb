#pragma once
// Real processes for the end-to-end tests: a quorvana-server on loopback (on an ephemeral
// port, or a given one for a restart on the same address) and `quorvana bot` clients, each
// with its output in files of the test's folder. Every process is ended by its own pid only,
// and every wait is bounded.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvana::testing {

inline std::string readFile(const std::filesystem::path& file) {
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  return text.str();
}

// A fresh folder for one test under the system's temporary folder.
inline std::filesystem::path testFolder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / ("quorvana-e2e-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { kill(); }

  // Starts `argv` with stdout and stderr appended to the given files. Spawned rather than
  // forked: copying the test process first would take long enough to spread out processes
  // that a test starts together.
  void start(const std::vector<std::string>& argv, const std::filesystem::path& out, const std::filesystem::path& err) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    pid_ = failed == 0 ? pid : -1;
    exited_ = failed != 0;
    code_ = failed == 0 ? 0 : 127;
  }
  // The exit code once the process ended within `seconds`; nullopt while it still runs.
  std::optional<int> wait(double seconds) {
    if (exited_) return code_;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
      int status = 0;
      if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return code_;
      }
      if (std::chrono::steady_clock::now() >= end) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // SIGKILL and reap.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    code_ = 128 + SIGKILL;
    pid_ = -1;
  }
  bool running() const { return pid_ > 0 && !exited_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool exited_ = true;
  int code_ = 0;
};

class ServerRun {
 public:
  // `extraArgs` go to the server after its data folder and address (TLS files, limits).
  ServerRun(std::filesystem::path dataDir, std::filesystem::path logFile, std::vector<std::string> extraArgs = {})
      : data_(std::move(dataDir)), log_(std::move(logFile)), extraArgs_(std::move(extraArgs)) {}
  // Starts on 127.0.0.1:`port` (0: an ephemeral one); the port from its "listening" line, 0
  // when it did not start within 20 s.
  int start(int port = 0) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(log_, ec);
    const std::size_t offset = ec ? 0 : size;
    // Every bot comes from the same address: its new guests are not limited here.
    std::vector<std::string> argv{QUORVANA_SERVER_BINARY, "--data", data_.string(), "--listen", "127.0.0.1:" + std::to_string(port),
                                  "--guest-accounts-per-hour", "100000"};
    argv.insert(argv.end(), extraArgs_.begin(), extraArgs_.end());
    process_.start(argv, log_, log_);
    const std::string marker = "event=listening address=127.0.0.1:";
    for (int attempt = 0; attempt < 200; ++attempt) {
      const std::string text = readFile(log_);
      if (const auto at = text.find(marker, offset); at != std::string::npos) {
        port_ = std::atoi(text.c_str() + at + marker.size());
        return port_;
      }
      if (!process_.running() || process_.wait(0.1)) return 0;
    }
    return 0;
  }
  void kill() { process_.kill(); }
  // Sends `signal` to this server (by its own pid).
  void signal(int signal) {
    if (process_.running()) ::kill(process_.pid(), signal);
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  std::filesystem::path data_, log_;
  std::vector<std::string> extraArgs_;
  ChildProcess process_;
  int port_ = 0;
};

class BotRun {
 public:
  // A bot with its profile, output and error files in `folder`/`name`.*.
  BotRun(const std::filesystem::path& folder, std::string name) : folder_(folder), name_(std::move(name)) {}
  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path profile() const { return folder_ / (name_ + ".profile"); }
  void start(const std::string& serverUrl, std::vector<std::string> args) {
    std::vector<std::string> argv{QUORVANA_BINARY, "bot", "--server", serverUrl, "--profile", profile().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    process_.start(argv, folder_ / (name_ + ".out"), folder_ / (name_ + ".err"));
  }
  std::optional<int> wait(double seconds) { return process_.wait(seconds); }
  void kill() { process_.kill(); }
  // Stops and continues the bot (by its own pid), so a test can hold it still while another
  // bot starts up, however slow the machine.
  void pause() {
    if (process_.running()) ::kill(process_.pid(), SIGSTOP);
  }
  void resume() {
    if (process_.running()) ::kill(process_.pid(), SIGCONT);
  }
  std::string err() const { return readFile(folder_ / (name_ + ".err")); }
  std::string log() const { return readFile(profile() / "bot.log"); }
  // Waits until the log holds `text`, for at most `seconds`.
  bool logShows(const std::string& text, double seconds) const {
    for (int i = 0; i < seconds * 50; ++i) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The JSON lines printed so far.
  std::vector<nlohmann::json> matches() const {
    std::vector<nlohmann::json> out;
    std::istringstream lines(readFile(folder_ / (name_ + ".out")));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) out.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
  }
  const std::string& name() const { return name_; }

 private:
  std::filesystem::path folder_;
  std::string name_;
  ChildProcess process_;
};

// A test with its own folder and a quorvana-server on an ephemeral port; the folder stays
// behind when the test failed, for its logs.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    server_ = std::make_unique<ServerRun>(folder_ / "data", folder_ / "server.log", serverArgs());
    ASSERT_GT(server_->start(), 0) << readFile(folder_ / "server.log");
  }
  // Settings of the test's server beyond its data folder and address.
  virtual std::vector<std::string> serverArgs() const { return {}; }
  void TearDown() override {
    server_.reset();
    if (!HasFailure()) std::filesystem::remove_all(folder_);
  }

  std::filesystem::path folder_;
  std::unique_ptr<ServerRun> server_;
};

}  // namespace quorvana::testing
